// The window's SDL resources and the drawing of frames into it.
#include "host/window/window_display.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/shared/same_picture.h"
#include "host/window/bare_fullscreen.h"
#include "host/window/lost_window.h"
#include "host/window/scaled_picture.h"
#include "host/window/window_geometry.h"

namespace {

// The most threads that draw one picture (fullscreen on a 4K screen takes seven).
constexpr int kMostRowThreads = 8;

// A 6-bit DAC level on the full 8-bit scale: 3Fh becomes FFh.
uint32_t EightBitLevel(uint8_t six_bit) {
  const uint32_t level = six_bit & 0x3F;
  return (level << 2) | (level >> 4);
}

uint64_t SteadyClockNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The renderer's preferred 32-bit format with 8-bit red, green and blue, else ARGB8888
// (which every renderer takes, converting where it must).
uint32_t NativeTextureFormat(const SDL_RendererInfo& info) {
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    const uint32_t format = info.texture_formats[i];
    if (SDL_ISPIXELFORMAT_PACKED(format) && SDL_BITSPERPIXEL(format) == 24 && SDL_BYTESPERPIXEL(format) == 4) {
      return format;
    }
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888 ||
        format == SDL_PIXELFORMAT_RGBA8888 || format == SDL_PIXELFORMAT_BGRA8888) {
      return format;
    }
  }
  return SDL_PIXELFORMAT_ARGB8888;
}

// Where a 32-bit format keeps its 8-bit red, green and blue, for the look's pass; false for
// a format without them (10-bit colours, YUV, 3 bytes a pixel).
bool LookFormatOf(uint32_t sdl_format, PixelFormat32& format) {
  if (SDL_BYTESPERPIXEL(sdl_format) != 4 || SDL_ISPIXELFORMAT_FOURCC(sdl_format)) return false;
  SDL_PixelFormat* details = SDL_AllocFormat(sdl_format);
  if (details == nullptr) return false;
  const bool eight_bits = details->Rloss == 0 && details->Gloss == 0 && details->Bloss == 0;
  format = {details->Rshift, details->Gshift, details->Bshift, ~(details->Rmask | details->Gmask | details->Bmask)};
  SDL_FreeFormat(details);
  return eight_bits;
}

// GL done on the CPU (Mesa's llvmpipe, softpipe or swrast, as under Xvfb and on many
// virtual machines and remote desktops): its scaling costs more than the host's own.
bool IsSoftwareGl(const SDL_RendererInfo& info) {
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const char* name = reinterpret_cast<const char*>(get_string(GL_RENDERER));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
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
  WatchForLostXServer();  // SDL's connections are opened here
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail();
  video_started_ = true;
  if (IsInvisibleFallback(SDL_GetCurrentVideoDriver())) {
    error_ = "no display found (SDL offers only its invisible \"" + std::string(SDL_GetCurrentVideoDriver()) +
             "\" video driver)";
    return false;
  }
  // Hidden until the renderer is settled: a GL renderer makes SDL destroy the first X window
  // and create another, and the first would flash up and vanish under the eyes of anyone
  // (or any tool) looking for the program's window.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  title_ = title;
  // The window opens centred on the first display: it must fit that display's usable area.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  const WindowSize size = InitialWindowSize(window_scale, usable.w, usable.h);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
  if (window_ == nullptr) return Fail();
  WatchForLostWindow(window_);
  // Vsync where the renderer has it: the host presents only when the emulation need not run
  // before the display frame comes, so the wait never holds the emulation back.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) return Fail();
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return Fail();
  // GL in software gives way to SDL's software renderer drawing straight into the window's
  // shared-memory image (not into a GL texture again), unless a renderer was asked for.
  // Those updates do not wait for the display: the host keeps the display's time.
  bool display_paced = true;
  if (IsSoftwareGl(info) && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr) {
    SDL_DestroyRenderer(renderer_);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return Fail();
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return Fail();
    display_paced = false;
  }
  vsync_ = display_paced && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  scale_on_cpu_ = std::strcmp(info.name, "software") == 0;
  texture_format_ = NativeTextureFormat(info);
  // SDL's software renderer copies a texture in the window's own format without converting;
  // the look's pass writes 8-bit red, green and blue, else ARGB8888, which every renderer takes.
  const uint32_t window_format = SDL_GetWindowPixelFormat(window_);
  if (scale_on_cpu_ && LookFormatOf(window_format, pixel_format_)) {
    texture_format_ = window_format;
  } else if (!LookFormatOf(texture_format_, pixel_format_)) {
    texture_format_ = SDL_PIXELFORMAT_ARGB8888;
    pixel_format_ = kArgb8888;
  }
  SDL_ShowWindow(window_);
  if (fullscreen) PlaceForFullscreen(window_, true);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  opened_present_ns_ = SteadyClockNs();
  XServerLossStopsTheRun(true);  // the window is up: a refresh follows every X call now
  return true;
}

int WindowDisplay::RefreshRate() const {
  if (window_ == nullptr) return 0;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool WindowDisplay::MatchTextureTo(int width, int height) {
  if (texture_ != nullptr && texture_width_ == width && texture_height_ == height) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture_ == nullptr) return Fail();
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // Every pixel is opaque: blending would only cost time.
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  texture_width_ = width;
  texture_height_ = height;
  return true;
}

bool WindowDisplay::IsOnShow(const Frame& frame) const {
  return shown_valid_ && shown_look_ == look_ && SamePicture(*shown_, frame);
}

// The look's picture at `width` x `height`, in the texture's own format, its rows on several
// threads where the picture is large.
bool WindowDisplay::DrawInTexture(const Frame& frame, int width, int height) {
  if (!MatchTextureTo(width, height)) return false;
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return Fail();
  picture_.Prepare(frame, look_, width, height, pixel_format_);
  const int bands = RowBandsFor(static_cast<long long>(width) * height, kMostRowThreads);
  if (bands > 1 && row_threads_ == nullptr) row_threads_ = std::make_unique<RowThreads>(MostRowBands(kMostRowThreads));
  uint8_t* out = static_cast<uint8_t*>(locked);
  const auto draw = [&](int first_row, int end_row) { picture_.DrawRows(first_row, end_row, out, pitch); };
  if (bands > 1) {
    row_threads_->Run(height, bands, draw);
  } else {
    draw(0, height);
  }
  SDL_UnlockTexture(texture_);
  return true;
}

bool WindowDisplay::Show(const Frame& frame, bool integer_scaling, bool* presented) {
  if (presented != nullptr) *presented = false;
  if (frame.width == 0 || frame.height == 0) return true;
  // A still picture costs nothing to keep: drawing it again would only burn host time.
  if (IsOnShow(frame)) return true;
  // Laid out anew once the window may have changed, by what it really shows.
  if (!shown_valid_ && !VisibleOutputSize(window_, renderer_, &output_width_, &output_height_)) return Fail();
  const int output_width = output_width_;
  const int output_height = output_height_;
  const ViewportRect viewport =
      FitFrameToOutput(output_width, output_height, frame.width, frame.height, integer_scaling);
  if (viewport.width <= 0 || viewport.height <= 0) return true;
  if (look_ == Look::kSharp && !scale_on_cpu_) {
    // Blocks on the GPU: the frame's own pixels, enlarged by the renderer's nearest sampling.
    if (!MatchTextureTo(frame.width, frame.height)) return false;
    SDL_PixelFormat* format = SDL_AllocFormat(texture_format_);
    if (format == nullptr) return Fail();
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) {
      colors[i] = SDL_MapRGBA(format, static_cast<Uint8>(EightBitLevel(frame.dac[i * 3])),
                              static_cast<Uint8>(EightBitLevel(frame.dac[i * 3 + 1])),
                              static_cast<Uint8>(EightBitLevel(frame.dac[i * 3 + 2])), 255);
    }
    SDL_FreeFormat(format);
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0) return Fail();
    WriteScaledPicture(frame.pixels, frame.width, frame.height, colors, static_cast<uint8_t*>(locked), texture_width_,
                       texture_height_, pitch);
    SDL_UnlockTexture(texture_);
  } else {
    // Everything else is drawn at its size on the screen and copied as it is: the same
    // pixels as a view screenshot of that size.
    if (!DrawInTexture(frame, viewport.width, viewport.height)) return false;
  }

  const SDL_Rect destination = {viewport.x, viewport.y, viewport.width, viewport.height};
  // The black bars need drawing only where the picture leaves some of the window uncovered;
  // the bars alone, as clearing a large window costs a software renderer a pass of its own.
  const SDL_Rect bars[4] = {
      {0, 0, output_width, viewport.y},
      {0, viewport.y + viewport.height, output_width, output_height - viewport.y - viewport.height},
      {0, viewport.y, viewport.x, viewport.height},
      {viewport.x + viewport.width, viewport.y, output_width - viewport.x - viewport.width, viewport.height}};
  SDL_Rect shown_bars[4];
  int bar_count = 0;
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) shown_bars[bar_count++] = bar;
  }
  if (bar_count > 0) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer_, shown_bars, bar_count);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
  shown_->width = frame.width;
  shown_->height = frame.height;
  std::memcpy(shown_->dac, frame.dac, sizeof frame.dac);
  std::memcpy(shown_->pixels, frame.pixels, static_cast<size_t>(frame.width) * frame.height);
  shown_look_ = look_;
  shown_valid_ = true;
  if (presented != nullptr) *presented = true;
  return true;
}

void WindowDisplay::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  PlaceForFullscreen(window_, !fullscreen);
  shown_valid_ = false;
}

void WindowDisplay::SetTitle(const std::string& title) {
  if (window_ == nullptr || title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowDisplay::Close() {
  // Without an X server, destroying the window would wait forever for its unmapping: the
  // process ends soon, and the system takes back what is left. A server that ends while the
  // window closes ends the process from Xlib's handler (see lost_window.h).
  XServerLossStopsTheRun(false);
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
