// The window's SDL resources and the drawing of frames into it.
#include "host/window/window_display.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/window/lost_window.h"
#include "host/window/window_geometry.h"

namespace {

// A 6-bit DAC level on the full 8-bit scale: 3Fh becomes FFh.
uint32_t EightBitLevel(uint8_t six_bit) {
  const uint32_t level = six_bit & 0x3F;
  return (level << 2) | (level >> 4);
}

// Without a real display SDL settles on a driver that shows nothing; a run nobody can see
// or end is no window at all, unless that driver was asked for by name (SDL_VIDEODRIVER).
bool IsInvisibleFallback(const char* driver) {
  if (driver == nullptr) return true;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  return requested == nullptr || std::strcmp(requested, driver) != 0;
}

}  // namespace

bool WindowDisplay::Fail() {
  error_ = SDL_GetError();
  return false;
}

bool WindowDisplay::Open(const char* title, int window_scale, bool fullscreen) {
  // The host's own SIGINT/SIGTERM handling decides the exit status, not a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // With neither an X nor a Wayland display named, say so before SDL's drivers print their own
  // complaints while they look for one.
  const bool display_named = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (!display_named && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    error_ = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail();
  video_started_ = true;
  if (IsInvisibleFallback(SDL_GetCurrentVideoDriver())) {
    error_ = "no display found (SDL offers only its invisible \"" + std::string(SDL_GetCurrentVideoDriver()) +
             "\" video driver)";
    return false;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  title_ = title;
  // The window opens centred on the first display: it must fit that display's usable area.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  const WindowSize size = InitialWindowSize(window_scale, usable.w, usable.h);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (window_ == nullptr) return Fail();
  WatchForLostWindow(window_);
  // No vsync: presenting must not hold the emulation to the monitor's rate.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return Fail();
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

bool WindowDisplay::MatchTextureTo(const Frame& frame) {
  if (texture_ != nullptr && texture_width_ == frame.width && texture_height_ == frame.height) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
  if (texture_ == nullptr) return Fail();
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  texture_width_ = frame.width;
  texture_height_ = frame.height;
  return true;
}

bool WindowDisplay::IsOnShow(const Frame& frame) const {
  return shown_valid_ && shown_->width == frame.width && shown_->height == frame.height &&
         std::memcmp(shown_->dac, frame.dac, sizeof frame.dac) == 0 &&
         std::memcmp(shown_->pixels, frame.pixels, static_cast<size_t>(frame.width) * frame.height) == 0;
}

bool WindowDisplay::Show(const Frame& frame, bool integer_scaling) {
  if (frame.width == 0 || frame.height == 0) return true;
  // A still picture costs nothing to keep: drawing it again would only burn host time.
  if (IsOnShow(frame)) return true;
  if (!MatchTextureTo(frame)) return false;
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i) {
    colors[i] = 0xFF000000u | EightBitLevel(frame.dac[i * 3]) << 16 | EightBitLevel(frame.dac[i * 3 + 1]) << 8 |
                EightBitLevel(frame.dac[i * 3 + 2]);
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return Fail();
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* source = frame.pixels + y * frame.width;
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + y * pitch);
    for (int x = 0; x < frame.width; ++x) row[x] = colors[source[x]];
  }
  SDL_UnlockTexture(texture_);

  int output_width = 0;
  int output_height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) != 0) return Fail();
  const ViewportRect viewport =
      FitFrameToOutput(output_width, output_height, frame.width, frame.height, integer_scaling);
  const SDL_Rect destination = {viewport.x, viewport.y, viewport.width, viewport.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
  shown_->width = frame.width;
  shown_->height = frame.height;
  std::memcpy(shown_->dac, frame.dac, sizeof frame.dac);
  std::memcpy(shown_->pixels, frame.pixels, static_cast<size_t>(frame.width) * frame.height);
  shown_valid_ = true;
  return true;
}

void WindowDisplay::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowDisplay::SetTitle(const std::string& title) {
  if (window_ == nullptr || title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowDisplay::Close() {
  // Without an X server, destroying the window would wait forever for its unmapping: the
  // process ends soon, and the system takes back what is left.
  if (XServerWasLost()) {
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    video_started_ = false;
  }
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  StopWatchingWindow();
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  texture_width_ = texture_height_ = 0;
  shown_valid_ = false;
  if (video_started_) SDL_Quit();
  video_started_ = false;
}
