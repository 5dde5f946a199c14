// The window host: the emulated display in an SDL window, the real keyboard, and emulated
// time held to the wall clock.
#include <SDL_events.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/console_echo.h"
#include "host/exit_status.h"
#include "host/run_host.h"
#include "host/stop_signals.h"
#include "host/window_display.h"
#include "host/window_keyboard.h"
#include "host/window_pacing.h"
#include "pc/model/clock.h"

namespace {

// Runs a program on the emulated machine with its display in a window. RunWindow opens the window,
// powers on the machine with the host object attached, queues the scripted keys, anchors the pacer
// and then runs the program. Each refresh waits for the wall clock, handles window events, checks
// for a stop request and shows the frame, in that order. Key events carry the frame's emulated
// time, not the wall clock's.
uint64_t WallClockNs() {
  // steady_clock does not jump when the system time is changed; its epoch is arbitrary, so only
  // differences between readings mean anything.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

class WindowMachineHost final : public MachineHost {
 public:
  WindowMachineHost(const HostOptions& options, const ProgramInfo& program, WindowDisplay& display)
      : options_(options), program_(program), display_(display) {}

  // Pairs the current emulated time with the current wall time, so it belongs right before the
  // program starts: time spent on setup then does not count against the pace.
  void StartPacing() { pacer_.Anchor(g_clock.now_ns, WallClockNs()); }

  void OnRefresh(const Frame& frame) override {
    // Waiting here also keeps a program that busy-polls a port from spinning a host core.
    const uint64_t wait_ns = pacer_.WaitNs(frame.time_ns, WallClockNs());
    if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    // Polled after the sleep, so input that arrived during the wait is handled with this frame
    // instead of the next.
    HandleEvents(frame.time_ns);
    if (const int status = PendingStopStatus(); status != 0) {
      std::fprintf(stderr, "%s: %s; the program was stopped\n", program_.name, StopStatusReason(status));
      StopMachine(status);
    }
    if (!display_.Show(frame, options_.integer_scaling)) {
      std::fprintf(stderr, "%s: cannot show the display: %s\n", program_.name, display_.Error().c_str());
      StopMachine(kExitNoDisplay);
    }
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

 private:
  void HandleEvents(uint64_t time_ns) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      switch (event.type) {
        case SDL_KEYDOWN:
          if (keyboard_.OnKeyDown(event.key, time_ns) == WindowKeyboard::Request::kToggleFullscreen) {
            display_.ToggleFullscreen();
          }
          break;
        case SDL_KEYUP:
          keyboard_.OnKeyUp(event.key, time_ns);
          break;
        case SDL_WINDOWEVENT:
          HandleWindowEvent(event.window, time_ns);
          break;
        case SDL_QUIT:
          StopForClosedWindow();
          break;
        default:
          break;
      }
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& event, uint64_t time_ns) {
    switch (event.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keyboard_.ReleaseAll(time_ns);  // their releases go to another window
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        display_.Invalidate();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        // Needs no break: StopForClosedWindow is [[noreturn]], so control does not fall into the
        // default label.
        StopForClosedWindow();
      default:
        break;
    }
  }

  [[noreturn]] void StopForClosedWindow() {
    std::fprintf(stderr, "%s: window closed; the program was stopped\n", program_.name);
    StopMachine(kExitWindowClosed);
  }

  // The options, program and display are borrowed and must outlive this host; RunWindow declares
  // the display before the host for that reason.
  const HostOptions& options_;
  const ProgramInfo& program_;
  WindowDisplay& display_;
  WindowKeyboard keyboard_;
  WallClockPacer pacer_;
};

}  // namespace

int RunWindow(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config) {
  WindowDisplay display;
  // A scale below 1 counts as 1; a scale of 2 opens a 640 by 480 window.
  const int scale = options.window_scale < 1 ? 1 : options.window_scale;
  if (!display.Open(program.name, 320 * scale, 240 * scale, options.fullscreen)) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", program.name, display.Error().c_str());
    return kExitNoDisplay;
  }
  MachineConfig run_config = config;
  // The earlier of the two limits applies, set on a copy because config is const; the time-limit
  // message below reports this same value.
  if (options.until_ns < run_config.time_limit_ns) run_config.time_limit_ns = options.until_ns;

  WindowMachineHost host(options, program, display);
  PowerOn(run_config, &host);
  for (const KeyEvent& event : options.key_events) {
    // A refused event ends the run before the program starts, rather than playing only part of the
    // script.
    if (!ScheduleKeyEvent(event)) {
      std::fprintf(stderr, "%s: --keys: more than %d key events\n", program.name, kMaxPendingKeyEvents);
      return kExitUsage;
    }
  }
  host.StartPacing();
  const RunResult result = RunProgram(program.main);
  display.Close();  // at once: the program has ended
  std::fflush(stdout);

  switch (result.end) {
    case RunEnd::kExited:
    case RunEnd::kStopped:
      return result.status;
    case RunEnd::kTimeLimit:
      std::fprintf(stderr, "%s: the program did not end within %.3f s of emulated time\n", program.name,
                   static_cast<double>(run_config.time_limit_ns) / 1e9);
      return kExitTimeLimit;
  }
  // Reached only if end matches none of the cases, as each of them returns.
  return result.status;
}
