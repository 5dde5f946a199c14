// The web host: the emulated display in the page's canvas, the page's keys and pointer, and
// emulated time held to the wall clock. The program runs on the page's main thread and
// yields to the browser from the refresh callback (ASYNCIFY); the page's listeners only
// queue events, and the refresh callback takes them, as the module must not be entered
// while it is suspended.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/shared/console_echo.h"
#include "host/shared/dac_colour.h"
#include "host/shared/exit_status.h"
#include "host/shared/frame_trace.h"
#include "host/shared/wall_clock_pacer.h"
#include "host/web/page_options.h"
#include "host/web/web_keyboard.h"
#include "pc/model/machine.h"

// The page's side (page.js), reached through Module.webPage.
EM_JS(void, WebDefineKey, (int index, const char* code), { Module.webPage.defineKey(index, UTF8ToString(code)); });
EM_JS(int, WebQueryLength, (const char* name), {
  const value = Module.webPage.query(UTF8ToString(name));
  return value === null ? -1 : lengthBytesUTF8(value);
});
EM_JS(void, WebQueryCopy, (const char* name, char* buffer, int size), {
  stringToUTF8(Module.webPage.query(UTF8ToString(name)), buffer, size);
});
EM_JS(int, WebTakeEvent, (), { return Module.webPage.takeEvent(); });
EM_JS(void, WebPresent, (const uint32_t* rgba, int width, int height), {
  Module.webPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, WebTraceLine, (const char* line), { Module.webPage.traceLine(UTF8ToString(line)); });
EM_JS(void, WebRefreshed, (double number, double busy_ms, double draw_ms), {
  Module.webPage.refreshed(number, busy_ms, draw_ms);
});
EM_JS(int, WebPageHidden, (), { return Module.webPage.hidden() ? 1 : 0; });
EM_JS(void, WebRunEnded, (int exited, int status), { Module.webPage.ended(exited !== 0, status); });
EM_JS(void, WebRunFailed, (const char* message), { Module.webPage.failed(UTF8ToString(message)); });
// A yield that the browser's timer clamping does not stretch (a message to itself).
EM_ASYNC_JS(void, WebYield, (), { await Module.webPage.yieldTask(); });
EM_ASYNC_JS(void, WebWaitUntilVisible, (), { await Module.webPage.visible(); });

namespace {

// Unpaced, or behind the wall clock, the program still lets the page draw and take input.
constexpr double kYieldEveryMs = 16;
// Shorter waits are not worth a timer, which fires a millisecond late at best.
constexpr uint64_t kShortestSleepNs = 1000000;

// The picture in RGBA for the canvas, and the frame it was made from.
uint32_t g_rgba[kFrameMaxWidth * kFrameMaxHeight];
Frame g_shown;

uint64_t WallClockNs() { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }

bool QueryFromPage(const char* name, std::string& value) {
  const int length = WebQueryLength(name);
  if (length < 0) return false;
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  WebQueryCopy(name, buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(length));
  value = buffer;
  return true;
}

class WebHost final : public MachineHost {
 public:
  explicit WebHost(const PageOptions& options) : options_(options) {}

  void Start() {
    pacer_.Anchor(0, WallClockNs());
    resumed_ms_ = emscripten_get_now();
  }

  void OnRefresh(const Frame& frame) override {
    last_frame_ = &frame;
    shown_ = false;
    if (options_.trace) WebTraceLine(TraceLine(frame).c_str());
    Pace(frame);
    if (WebPageHidden() != 0) StayHidden(frame);
    TakePageEvents(frame.time_ns);
    WebRefreshed(static_cast<double>(frame.number), busy_ms_ + (emscripten_get_now() - resumed_ms_), draw_ms_);
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

  // The picture the program left, when the run has ended.
  void ShowLastFrame() {
    if (last_frame_ != nullptr && !shown_) Show(*last_frame_);
    busy_ms_ += emscripten_get_now() - resumed_ms_;
    if (last_frame_ != nullptr) WebRefreshed(static_cast<double>(last_frame_->number), busy_ms_, draw_ms_);
  }

 private:
  // Paced: sleeps while emulated time is ahead of the wall clock. Either way the browser
  // gets the main thread at least every kYieldEveryMs.
  void Pace(const Frame& frame) {
    const uint64_t wait_ns = options_.unpaced ? 0 : pacer_.WaitNs(frame.time_ns, WallClockNs());
    if (wait_ns >= kShortestSleepNs) {
      Show(frame);
      Suspend([wait_ns] { emscripten_sleep(static_cast<unsigned>(wait_ns / 1000000)); });
    } else if (emscripten_get_now() - resumed_ms_ >= kYieldEveryMs) {
      Show(frame);
      Suspend([] { WebYield(); });
    }
  }

  // Emulated time stands still while nobody can see the page; it goes on from there, with
  // no burst to catch up.
  void StayHidden(const Frame& frame) {
    Show(frame);
    Suspend([] { WebWaitUntilVisible(); });
    pacer_.Anchor(frame.time_ns, WallClockNs());
  }

  template <typename Wait>
  void Suspend(Wait wait) {
    busy_ms_ += emscripten_get_now() - resumed_ms_;
    wait();
    resumed_ms_ = emscripten_get_now();
  }

  void TakePageEvents(uint64_t time_ns) {
    for (int number = WebTakeEvent(); number >= 0; number = WebTakeEvent()) {
      keyboard_.OnEvent(DecodePageEvent(number), time_ns);
    }
  }

  // The frame on the canvas; the browser draws it when the program yields. A picture that
  // has not changed since the last one shown (a program waiting for a key) stays as it is.
  void Show(const Frame& frame) {
    const double start_ms = emscripten_get_now();
    shown_ = true;
    const size_t count = static_cast<size_t>(frame.width) * frame.height;
    if (frame.width == g_shown.width && frame.height == g_shown.height &&
        std::memcmp(frame.dac, g_shown.dac, sizeof frame.dac) == 0 &&
        std::memcmp(frame.pixels, g_shown.pixels, count) == 0) {
      draw_ms_ += emscripten_get_now() - start_ms;
      return;
    }
    g_shown.width = frame.width;
    g_shown.height = frame.height;
    std::memcpy(g_shown.dac, frame.dac, sizeof frame.dac);
    std::memcpy(g_shown.pixels, frame.pixels, count);
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
      palette[i] = static_cast<uint32_t>(DacTo8Bit(frame.dac[i * 3])) |
                   static_cast<uint32_t>(DacTo8Bit(frame.dac[i * 3 + 1])) << 8 |
                   static_cast<uint32_t>(DacTo8Bit(frame.dac[i * 3 + 2])) << 16 | 0xFF000000u;
    }
    for (size_t i = 0; i < count; ++i) g_rgba[i] = palette[frame.pixels[i]];
    WebPresent(g_rgba, frame.width, frame.height);
    draw_ms_ += emscripten_get_now() - start_ms;
  }

  const PageOptions& options_;
  WallClockPacer pacer_;
  WebKeyboard keyboard_;
  const Frame* last_frame_ = nullptr;
  bool shown_ = false;
  double resumed_ms_ = 0;  // when the program last got the main thread back
  double busy_ms_ = 0;     // main-thread time of the run, waits left out
  double draw_ms_ = 0;     // the part of it spent putting pictures on the canvas
};

}  // namespace

int RunWebPage(const ProgramInfo& program) {
  for (int i = 0; i < kDomKeyCount; ++i) WebDefineKey(i, kDomKeys[i].code);
  PageOptions options;
  std::string error;
  if (!ReadPageOptions(QueryFromPage, options, error)) {
    WebRunFailed(error.c_str());
    return kExitUsage;
  }
  MachineConfig config = PageMachineConfig(options);
  config.command = program.command;
  config.time_limit_ns = options.until_ns;

  WebHost host(options);
  PowerOn(config, &host);
  for (const KeyEvent& event : options.key_events) {
    if (!ScheduleKeyEvent(event)) {
      WebRunFailed(("keys: more than " + std::to_string(kMaxPendingKeyEvents) + " key events").c_str());
      return kExitUsage;
    }
  }
  host.Start();
  const RunResult result = RunProgram(program.main);
  std::fflush(stdout);
  host.ShowLastFrame();
  WebRunEnded(result.end == RunEnd::kExited ? 1 : 0, result.status);
  return result.status;
}
