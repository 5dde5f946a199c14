// The web host: the emulated display handed to the page, the page's keys and pointer, and
// emulated time held to the display's animation frames. The program runs on the page's main
// thread and gives it back to the browser between frames (ASYNCIFY): each animation frame
// wakes it to run up to that frame's time, and it hands the newest refresh completed by then
// to the page once before it waits for the next; the page draws it in the monitor look with
// a module of its own. The page's listeners only queue events, and the refresh callback
// takes them, as the module must not be entered while it is suspended.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/shared/console_echo.h"
#include "host/shared/exit_status.h"
#include "host/shared/frame_trace.h"
#include "host/shared/key_script.h"
#include "host/shared/same_picture.h"
#include "host/shared/wall_clock_pacer.h"
#include "host/web/page_options.h"
#include "host/web/web_keyboard.h"
#include "host/web/web_moments.h"
#include "pc/model/emulated_pc.h"

// The JavaScript inside EM_JS is not C++: clang-format would break its operators.
// clang-format off
// The page's side (page.js), reached through Module.webPage.
EM_JS(void, WebDefineKey, (int index, const char* code), { Module.webPage.defineKey(index, UTF8ToString(code)); });
EM_JS(int, WebQueryCount, (const char* name), { return Module.webPage.query(UTF8ToString(name)).length; });
EM_JS(int, WebQueryLength, (const char* name, int index), {
  return lengthBytesUTF8(Module.webPage.query(UTF8ToString(name))[index]);
});
EM_JS(void, WebQueryCopy, (const char* name, int index, char* buffer, int size), {
  stringToUTF8(Module.webPage.query(UTF8ToString(name))[index], buffer, size);
});
// The names in the query, each once.
EM_JS(int, WebQueryNameCount, (), { return Module.webPage.queryNames().length; });
EM_JS(int, WebQueryNameLength, (int index), { return lengthBytesUTF8(Module.webPage.queryNames()[index]); });
EM_JS(void, WebQueryNameCopy, (int index, char* buffer, int size), {
  stringToUTF8(Module.webPage.queryNames()[index], buffer, size);
});
EM_JS(void, WebNote, (const char* text), { Module.webPage.note(UTF8ToString(text)); });
EM_JS(int, WebTakeEvent, (), { return Module.webPage.takeEvent(); });
// The refresh's indexed pixels (rows without gaps) and its 768 DAC bytes, which the page
// copies before it returns.
EM_JS(void, WebPresent, (const uint8_t* pixels, const uint8_t* dac, int width, int height, double number), {
  Module.webPage.present(HEAPU8.subarray(pixels, pixels + width * height), HEAPU8.subarray(dac, dac + 768), width,
                         height, number);
});
EM_JS(void, WebShowLook, (const char* name), { Module.webPage.look(UTF8ToString(name)); });
EM_JS(void, WebTraceOn, (), { Module.webPage.traceOn(); });
EM_JS(void, WebTraceLine, (const char* line), { Module.webPage.traceLine(UTF8ToString(line)); });
EM_JS(void, WebRefreshed, (double number, double busy_ms, double draw_ms), {
  Module.webPage.refreshed(number, busy_ms, draw_ms);
});
EM_JS(void, WebRunEnded, (int exited, int status), { Module.webPage.ended(exited !== 0, status); });
EM_JS(void, WebRunFailed, (const char* message), { Module.webPage.failed(UTF8ToString(message)); });
// Suspends the program until the page's next animation frame that may run it (none come
// while the page is hidden or paused). The page calls wakeUp from inside its
// requestAnimationFrame callback, so what the program draws then belongs to that frame.
EM_JS(void, WebWaitForFrame, (), { return Asyncify.handleSleep((wakeUp) => Module.webPage.waitForFrame(wakeUp)); });
// The frame's time (the callback's timestamp, in performance.now() milliseconds).
EM_JS(double, WebFrameTimeMs, (), { return Module.webPage.frameTimeMs(); });
// 1 when emulated time stood still (paused, hidden, or not yet started) since the last frame.
EM_JS(int, WebTakeClockStopped, (), { return Module.webPage.takeClockStopped() ? 1 : 0; });
// clang-format on

namespace {

// The program's share of an animation frame: behind the display, or unpaced, it draws what
// it has and lets the browser have the rest of the frame.
constexpr double kFrameBudgetMs = 15;

// The frame last handed to the page, and the newest refresh that is due (the refresh after
// it may already have replaced the machine's frame).
Frame g_shown;
Frame g_newest;

void CopyPicture(const Frame& from, Frame& to) {
  to.number = from.number;
  to.time_ns = from.time_ns;
  to.mode = from.mode;
  to.width = from.width;
  to.height = from.height;
  std::memcpy(to.dac, from.dac, sizeof from.dac);
  std::memcpy(to.pixels, from.pixels, static_cast<size_t>(from.width) * from.height);
}

std::vector<std::string> QueryFromPage(const char* name) {
  std::vector<std::string> values(static_cast<size_t>(WebQueryCount(name)));
  for (size_t i = 0; i < values.size(); ++i) {
    const int index = static_cast<int>(i);
    const int length = WebQueryLength(name, index);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    WebQueryCopy(name, index, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(length));
    values[i] = buffer;
  }
  return values;
}

std::vector<std::string> QueryNamesFromPage() {
  std::vector<std::string> names(static_cast<size_t>(WebQueryNameCount()));
  for (size_t i = 0; i < names.size(); ++i) {
    const int index = static_cast<int>(i);
    const int length = WebQueryNameLength(index);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    WebQueryNameCopy(index, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(length));
    names[i] = buffer;
  }
  return names;
}

class WebHost final : public MachineHost {
 public:
  explicit WebHost(const PageOptions& options) : options_(options), moments_(options.key_events.size()) {
    keyboard_.OnScheduled(
        [](const KeyEvent& event, void* moments) { static_cast<PageMoments*>(moments)->KeyScheduled(event); },
        &moments_);
  }

  // Everything the program does happens inside animation frames, from the first on.
  void Start() {
    resumed_ms_ = emscripten_get_now();
    WaitForFrame(0);
  }

  void OnRefresh(const Frame& frame) override {
    last_frame_ = &frame;
    if (options_.trace) WebTraceLine(TraceLine(frame).c_str());
    const bool paced = !options_.unpaced && !moments_.Hurrying();
    if (paced) {
      while (!moments_.Hurrying() && pacer_.WaitNs(frame.time_ns, frame_time_ns_) > 0) {
        if (have_newest_) Show(g_newest);
        WaitForFrame(frame.time_ns, &frame);
      }
    }
    if (paced || moments_.StopsAt(frame)) {
      CopyPicture(frame, g_newest);
      have_newest_ = true;
    }
    // A moment reached: the run waits on it until the page asks for more.
    while (moments_.StopsAt(frame)) {
      Show(frame);
      WaitForFrame(frame.time_ns, &frame, true);
    }
    if (emscripten_get_now() - frame_start_ms_ >= kFrameBudgetMs) {
      if (!moments_.Hurrying()) Show(frame);
      WaitForFrame(frame.time_ns, &frame);
    }
    TakePageEvents(frame.time_ns);
    WebRefreshed(static_cast<double>(frame.number), busy_ms_ + (emscripten_get_now() - resumed_ms_), draw_ms_);
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

  // The picture the program left, when the run has ended (still inside the frame it ended in).
  void ShowLastFrame() {
    if (last_frame_ != nullptr) Show(*last_frame_);
    moments_.TellWaiting(last_frame_, shown_number_, shown_time_ns_, false);
    busy_ms_ += emscripten_get_now() - resumed_ms_;
    if (last_frame_ != nullptr) WebRefreshed(static_cast<double>(last_frame_->number), busy_ms_, draw_ms_);
  }

 private:
  // Gives the main thread back until the next animation frame that runs the program. When
  // emulated time stood still meanwhile, it goes on from `emulated_ns` at that frame, with no
  // burst to catch up.
  void WaitForFrame(uint64_t emulated_ns, const Frame* at = nullptr, bool stopped = false) {
    busy_ms_ += emscripten_get_now() - resumed_ms_;
    moments_.TellWaiting(at, shown_number_, shown_time_ns_, stopped);
    WebWaitForFrame();
    moments_.ReadStop();
    resumed_ms_ = emscripten_get_now();
    frame_start_ms_ = resumed_ms_;
    frame_time_ns_ = static_cast<uint64_t>(WebFrameTimeMs() * 1e6);
    if (WebTakeClockStopped() != 0) pacer_.Anchor(emulated_ns, frame_time_ns_);
  }

  void TakePageEvents(uint64_t time_ns) {
    for (int number = WebTakeEvent(); number >= 0; number = WebTakeEvent()) {
      keyboard_.OnEvent(DecodePageEvent(number), time_ns);
    }
  }

  // The frame to the page. A picture that has not changed since the last one shown (a
  // program waiting for a key, or the same refresh again) is not handed over again.
  void Show(const Frame& frame) {
    const double start_ms = emscripten_get_now();
    shown_number_ = static_cast<int64_t>(frame.number);
    shown_time_ns_ = frame.time_ns;
    if (SamePicture(frame, g_shown)) {
      draw_ms_ += emscripten_get_now() - start_ms;
      return;
    }
    CopyPicture(frame, g_shown);
    WebPresent(frame.pixels, frame.dac, frame.width, frame.height, static_cast<double>(frame.number));
    draw_ms_ += emscripten_get_now() - start_ms;
  }

  const PageOptions& options_;
  WallClockPacer pacer_;
  WebKeyboard keyboard_;
  PageMoments moments_;
  int64_t shown_number_ = -1;  // the refresh on the canvas
  uint64_t shown_time_ns_ = 0;
  const Frame* last_frame_ = nullptr;
  bool have_newest_ = false;
  uint64_t frame_time_ns_ = 0;  // the current animation frame's time
  double frame_start_ms_ = 0;   // when the program got this frame
  double resumed_ms_ = 0;       // when the program last got the main thread back
  double busy_ms_ = 0;          // main-thread time of the run, waits left out
  double draw_ms_ = 0;          // the part of it spent handing pictures to the page
};

}  // namespace

int RunWebPage(const ProgramInfo& program) {
  for (int i = 0; i < kDomKeyCount; ++i) WebDefineKey(i, kDomKeys[i].code);
  if (const std::string note = UnknownParametersNote(QueryNamesFromPage()); !note.empty()) WebNote(note.c_str());
  PageOptions options;
  std::string error;
  if (!ReadPageOptions(QueryFromPage, options, error)) {
    WebRunFailed(error.c_str());
    return kExitUsage;
  }
  if (options.trace) WebTraceOn();
  WebShowLook(LookName(options.look));
  MachineConfig config = PageMachineConfig(options);
  config.command = program.command;
  config.time_limit_ns = options.until_ns;

  WebHost host(options);
  PowerOn(config, &host);
  if (!ScheduleKeyEvents(options.key_events, error)) {
    WebRunFailed(("keys: " + error).c_str());
    return kExitUsage;
  }
  host.Start();
  const RunResult result = RunProgram(program.main);
  std::fflush(stdout);
  host.ShowLastFrame();
  WebRunEnded(result.end == RunEnd::kExited ? 1 : 0, result.status);
  return result.status;
}
