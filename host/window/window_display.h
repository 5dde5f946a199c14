// The SDL window that shows the emulated display.
#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/look/monitor_look.h"
#include "host/look/row_threads.h"
#include "pc/model/emulated_pc.h"

class WindowDisplay {
 public:
  WindowDisplay() = default;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;
  ~WindowDisplay() { Close(); }

  // Starts SDL's video and opens a resizable window of `window_scale` times 320x240, or less
  // where the display's usable area is smaller; false with the reason in Error().
  bool Open(const char* title, int window_scale, bool fullscreen);
  // Shows the frame 4:3 in the window, in the look on show, at the picture's size in the
  // window; false with the reason in Error(). A frame equal to the one on show in the same
  // look is not drawn again unless the window changed since (`*presented` says whether it
  // was). With vsync the present returns at the display frame that shows it.
  bool Show(const Frame& frame, bool integer_scaling, bool* presented = nullptr);
  // Whether presents wait for the display's frame (else the host keeps time for them).
  bool HasVsync() const { return vsync_; }
  // Presents were seen not to wait for the display after all.
  void DropVsync() { vsync_ = false; }
  // The display's refresh rate in Hz, 0 where the system does not say.
  int RefreshRate() const;
  // The steady-clock time (ns) the first present, made on opening, returned.
  uint64_t OpenedPresentNs() const { return opened_present_ns_; }
  // Whether Show would leave the window as it is: the frame is on show in the look on show
  // and the window unchanged.
  bool IsOnShow(const Frame& frame) const;
  // The look the next Show draws in.
  void SetLook(Look look) { look_ = look; }
  Look look() const { return look_; }
  // The window was resized, exposed or restored: the next Show draws.
  void Invalidate() { shown_valid_ = false; }
  void ToggleFullscreen();
  // Sets the window's title (UTF-8) when it differs from the one on show.
  void SetTitle(const std::string& title);
  void Close();
  const std::string& Error() const { return error_; }

 private:
  bool Fail();  // keeps SDL's reason, then false
  bool MatchTextureTo(int width, int height);
  bool DrawInTexture(const Frame& frame, int width, int height);

  bool video_started_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t texture_format_ = SDL_PIXELFORMAT_ARGB8888;  // the renderer's own, so uploads need no conversion
  PixelFormat32 pixel_format_ = kArgb8888;              // the same, for the look's pass
  bool vsync_ = false;
  // Where the renderer itself runs on the CPU (SDL's software renderer, or GL done in
  // software) the host scales in its own palette pass: one write a screen pixel.
  bool scale_on_cpu_ = false;
  uint64_t opened_present_ns_ = 0;
  int texture_width_ = 0;
  int texture_height_ = 0;
  int output_width_ = 0;  // what the window shows of the renderer's output, as last laid out
  int output_height_ = 0;
  std::string title_;
  std::unique_ptr<Frame> shown_ = std::make_unique<Frame>();
  Look look_ = Look::kCrt;
  Look shown_look_ = Look::kCrt;
  bool shown_valid_ = false;
  MonitorPicture picture_;
  // Fullscreen on a large screen: the picture's rows on several threads.
  std::unique_ptr<RowThreads> row_threads_;
  std::string error_;
};
