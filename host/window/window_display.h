// The SDL window that shows the emulated display.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <memory>
#include <string>

#include "pc/model/vga.h"

class WindowDisplay {
 public:
  WindowDisplay() = default;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;
  ~WindowDisplay() { Close(); }

  // Starts SDL's video and opens a resizable window of `window_scale` times 320x240, or less
  // where the display's usable area is smaller; false with the reason in Error().
  bool Open(const char* title, int window_scale, bool fullscreen);
  // Shows the frame 4:3 in the window; false with the reason in Error(). A frame equal to
  // the one on show is not drawn again unless the window changed since.
  bool Show(const Frame& frame, bool integer_scaling);
  // The window was resized, exposed or restored: the next Show draws.
  void Invalidate() { shown_valid_ = false; }
  void ToggleFullscreen();
  // Sets the window's title (UTF-8) when it differs from the one on show.
  void SetTitle(const std::string& title);
  void Close();
  const std::string& Error() const { return error_; }

 private:
  bool Fail();  // keeps SDL's reason, then false
  bool MatchTextureTo(const Frame& frame);
  bool IsOnShow(const Frame& frame) const;

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  std::string title_;
  std::unique_ptr<Frame> shown_ = std::make_unique<Frame>();
  bool shown_valid_ = false;
  std::string error_;
};
