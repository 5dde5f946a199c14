// The window host: the emulated display in an SDL window, the real keyboard, and emulated
// time held to the wall clock; the window's own keys for screenshots, GIF recordings,
// pause and machine speed.
#include "host/window/window_host.h"

#include <SDL_events.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "host/capture/capture_folder.h"
#include "host/capture/recording.h"
#include "host/shared/console_echo.h"
#include "host/shared/exit_status.h"
#include "host/files_and_signals/output_file.h"
#include "host/run/run_outputs.h"
#include "host/run/run_steps.h"
#include "host/shared/standard_streams.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/window/lost_window.h"
#include "host/window/window_capture.h"
#include "host/window/window_display.h"
#include "host/window/window_hotkeys.h"
#include "host/window/window_keyboard.h"
#include "host/shared/wall_clock_pacer.h"
#include "host/window/present_schedule.h"
#include "host/window/window_title.h"
#include "pc/model/machine_time.h"

namespace {

// While paused, the host looks at the window's events, the stop signals and the title this
// often, and sleeps in between.
constexpr int kPausedPollMs = 10;

// A vsync'd present that returns this many times in a row well before its display frame
// does not wait for the display.
constexpr int kEarlyPresentsForNoVsync = 3;

uint64_t WallClockNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class WindowMachineHost final : public MachineHost {
 public:
  WindowMachineHost(const HostOptions& options, const ProgramInfo& program, WindowDisplay& display,
                    RunOutputs& outputs, OutputFile& present_log)
      : options_(options),
        program_(program),
        display_(display),
        outputs_(outputs),
        present_log_(present_log),
        captures_(options.capture_dir, program.name),
        title_(program.name),
        schedule_(display.RefreshRate(), display.OpenedPresentNs()),
        speed_percent_(options.speed_percent) {}

  void StartPacing() { pacer_.Anchor(MachineTimeNs(), WallClockNs()); }

  void OnRefresh(const Frame& frame) override {
    // Waiting here also keeps a program that busy-polls a port from spinning a host core.
    const uint64_t wait_ns = pacer_.WaitNs(frame.time_ns, WallClockNs());
    if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    HandleEvents(frame);
    StopOnPendingSignal(program_);
    if (IsPaused()) StayPaused(frame);
    Record(frame);
    Present(frame);
    UpdateTitle();
  }

  void OnConsoleOutput(uint8_t character) override { EchoConsoleByte(character); }

  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) override { outputs_.OnKeyboardPortRead(time_ns, value); }

  // The end of the run, however it came: a GIF started with Ctrl+F6 is kept.
  void EndGifRecording(uint64_t end_ns) {
    if (gif_) StopGifRecording(end_ns);
  }

 private:
  bool IsPaused() const { return paused_by_key_ || paused_for_focus_; }

  void HandleEvents(const Frame& frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Dispatch(event, frame);
    if (WindowWasLost()) StopForClosedWindow(XServerWasLost() ? "the X server went away" : "window closed");
  }

  void Dispatch(const SDL_Event& event, const Frame& frame) {
    switch (event.type) {
      case SDL_KEYDOWN:
        Act(keyboard_.OnKeyDown(event.key, frame.time_ns, !IsPaused()), frame);
        break;
      case SDL_KEYUP:
        keyboard_.OnKeyUp(event.key, frame.time_ns);
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window, frame.time_ns);
        break;
      case SDL_QUIT:
        StopForClosedWindow();
        break;
      default:
        break;
    }
  }

  void HandleWindowEvent(const SDL_WindowEvent& event, uint64_t time_ns) {
    switch (event.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keyboard_.ReleaseAll(time_ns);  // their releases go to another window
        if (options_.pause_on_focus_loss) SetPausedForFocus(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetPausedForFocus(false);
        break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED:
        display_.Invalidate();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        StopForClosedWindow();
        break;
      default:
        break;
    }
  }

  void Act(HostAction action, const Frame& frame) {
    switch (action) {
      case HostAction::kNone:
        break;
      case HostAction::kToggleFullscreen:
        display_.ToggleFullscreen();
        break;
      case HostAction::kScreenshot:
        TakeScreenshot(frame);
        break;
      case HostAction::kToggleRecording:
        if (gif_) {
          StopGifRecording(frame.time_ns);
        } else {
          StartGifRecording();
        }
        break;
      case HostAction::kSlower:
      case HostAction::kFaster:
        ChangeSpeed(action == HostAction::kFaster);
        break;
      case HostAction::kTogglePause:
        paused_by_key_ = !paused_by_key_;
        title_.SetPaused(IsPaused());
        title_.Note(paused_by_key_ ? "paused" : "resumed", WallClockNs());
        break;
    }
  }

  void SetPausedForFocus(bool paused) {
    paused_for_focus_ = paused;
    title_.SetPaused(IsPaused());
  }

  // Emulated time stands still: no refresh reaches the machine until the pause ends. The
  // window still answers (redraws, keys, closing) and the host sleeps between its polls.
  // Not in SDL_WaitEventTimeout: on X11 each event that arrives during that wait makes SDL
  // send its window a wake-up through a second X connection. When that event closes the
  // window, the window can be destroyed before the X server takes in the wake-up, whose
  // BadWindow error then meets Xlib's default handler in SDL_Quit: exit status 1.
  void StayPaused(const Frame& frame) {
    while (IsPaused()) {
      bool presented = false;
      Show(frame, &presented);  // the refresh the pause began at, and again when the window needs it
      if (presented) LogPresentation(WallClockNs(), frame.number);
      UpdateTitle();
      HandleEvents(frame);
      StopOnPendingSignal(program_);
      if (IsPaused()) std::this_thread::sleep_for(std::chrono::milliseconds(kPausedPollMs));
    }
    // The time spent paused is no debt of the emulation.
    pacer_.Anchor(frame.time_ns, WallClockNs());
  }

  void TakeScreenshot(const Frame& frame) {
    CaptureNames names;
    std::string error;
    if (!WriteScreenshot(captures_, frame, options_.look.value_or(kDefaultWindowLook), options_.view_width,
                         options_.view_height, names, error)) {
      std::fprintf(stderr, "%s: no screenshot: %s\n", program_.name, error.c_str());
      title_.Note("screenshot failed", WallClockNs());
      return;
    }
    Announce("screenshot", names.paths[0], " (and " + names.paths[1] + ")");
  }

  void StartGifRecording() {
    std::string error;
    if (!captures_.Reserve({".gif"}, gif_names_, error)) {
      FailGifRecording(error);
      return;
    }
    OutputFile file;
    if (!OpenReservedCapture(gif_names_, 0, file)) {
      ReleaseCaptureNames(gif_names_);
      FailGifRecording(file.error());
      return;
    }
    gif_ = OpenGifRecorder(std::move(file), options_.gif_scale, error);
    if (!gif_) {
      ReleaseCaptureNames(gif_names_);
      FailGifRecording(error);
      return;
    }
    title_.SetRecording(true);
    Announce("recording", gif_names_.paths[0]);
  }

  void StopGifRecording(uint64_t end_ns) {
    std::string error;
    if (!gif_->HasFrames()) {  // started and stopped while paused, or before the first refresh
      gif_->Abandon();
      gif_.reset();
      title_.SetRecording(false);
      ReleaseCaptureNames(gif_names_);
      FailGifRecording("no refresh came while it was on (emulated time stood still), so there is no picture to keep");
      return;
    }
    const bool finished = gif_->Finish(end_ns, error);
    gif_.reset();
    title_.SetRecording(false);
    if (!finished) {
      ReleaseCaptureNames(gif_names_);
      FailGifRecording(error);
      return;
    }
    Announce("recorded", gif_names_.paths[0]);
  }

  // A capture file in one line on standard output, and for a moment in the title.
  void Announce(const std::string& what, const std::string& path, const std::string& more = "") {
    const std::string line = std::string(program_.name) + ": " + what + " " + path + more + "\n";
    WriteStandardOutput(line.data(), line.size());
    FlushStandardOutput();
    title_.Note(what + " " + BaseName(path), WallClockNs());
  }

  void FailGifRecording(const std::string& error) {
    std::fprintf(stderr, "%s: no GIF recording: %s\n", program_.name, error.c_str());
    title_.Note("recording failed", WallClockNs());
  }

  void ChangeSpeed(bool faster) {
    const uint32_t next = NextSpeedPercent(speed_percent_, faster);
    if (next != speed_percent_) {
      speed_percent_ = next;
      SetMachineSpeedPercent(speed_percent_);
    }
    const bool at_end = NextSpeedPercent(speed_percent_, faster) == speed_percent_;
    title_.Note("speed " + std::to_string(speed_percent_) + "%" + (at_end ? (faster ? " (fastest)" : " (slowest)") : ""),
                WallClockNs());
  }

  // Every refresh goes to the outputs and recordings, whether or not the window draws it again.
  void Record(const Frame& frame) {
    std::string error;
    if (gif_ && !gif_->AddFrame(frame, error)) {
      gif_->Abandon();
      gif_.reset();
      ReleaseCaptureNames(gif_names_);
      title_.SetRecording(false);
      FailGifRecording(error);
    }
    outputs_.OnRefresh(frame);
  }

  void Show(const Frame& frame, bool* presented = nullptr) {
    if (!display_.Show(frame, options_.integer_scaling, presented)) {
      std::fprintf(stderr, "%s: cannot show the display: %s\n", program_.name, display_.Error().c_str());
      StopMachine(kExitNoDisplay);
    }
  }

  // The display frame that comes before the next refresh is due shows this refresh; one that
  // a newer refresh replaces before the display's next frame is never drawn. The emulation
  // has nothing to do until the next refresh is due, so a present that waits for the
  // display's frame never holds it back.
  void Present(const Frame& frame) {
    const std::optional<uint64_t> display_frame_ns =
        schedule_.DisplayFrameFor(pacer_.DueWallNs(frame.time_ns), pacer_.DueWallNs(NextRefreshTimeNs()));
    if (!display_frame_ns || display_.IsOnShow(frame)) return;
    // A vsync'd present waits for the frame itself; without vsync the host keeps its time.
    SleepUntil(display_.HasVsync() ? schedule_.PresentStartNs(*display_frame_ns) : *display_frame_ns);
    bool presented = false;
    Show(frame, &presented);
    if (!presented) return;
    const uint64_t shown_ns = WallClockNs();
    schedule_.Observe(display_.HasVsync() && WaitedForDisplay(shown_ns, *display_frame_ns) ? shown_ns
                                                                                           : *display_frame_ns);
    LogPresentation(shown_ns, frame.number);
  }

  // Whether a vsync'd present returned near the display frame it was started for. A driver
  // whose presents keep returning well before it does not wait, whatever it says: from then
  // on the host keeps the display's time.
  bool WaitedForDisplay(uint64_t returned_ns, uint64_t frame_ns) {
    if (returned_ns + static_cast<uint64_t>(schedule_.period_ns() / 8) >= frame_ns) {
      early_presents_ = 0;
      return true;
    }
    if (++early_presents_ >= kEarlyPresentsForNoVsync) display_.DropVsync();
    return false;
  }

  static void SleepUntil(uint64_t wall_ns) {
    const uint64_t now_ns = WallClockNs();
    if (wall_ns > now_ns) std::this_thread::sleep_for(std::chrono::nanoseconds(wall_ns - now_ns));
  }

  void LogPresentation(uint64_t shown_ns, uint64_t refresh_number) {
    if (!present_log_.is_open()) return;
    char line[48];
    const int length = std::snprintf(line, sizeof line, "%llu %llu\n",
                                     static_cast<unsigned long long>(shown_ns - display_.OpenedPresentNs()),
                                     static_cast<unsigned long long>(refresh_number));
    if (!present_log_.Write(line, static_cast<size_t>(length)) || !present_log_.Flush()) {
      present_log_.Discard();
      StopOnPendingSignal(program_);
      std::fprintf(stderr, "%s: %s\n", program_.name, present_log_.error().c_str());
      StopMachine(kExitOutputFailed);
    }
  }

  void UpdateTitle() { display_.SetTitle(title_.Text(WallClockNs())); }

  [[noreturn]] void StopForClosedWindow(const char* what = "window closed") {
    std::fprintf(stderr, "%s: %s; the program was stopped\n", program_.name, what);
    StopMachine(kExitWindowClosed);
  }

  const HostOptions& options_;
  const ProgramInfo& program_;
  WindowDisplay& display_;
  RunOutputs& outputs_;  // --trace, --port-log, --frames, --screenshot, --record
  OutputFile& present_log_;  // --present-log
  CaptureFolder captures_;
  std::unique_ptr<Recorder> gif_;  // Ctrl+F6
  CaptureNames gif_names_;
  WindowTitle title_;
  WindowKeyboard keyboard_;
  WallClockPacer pacer_;
  PresentSchedule schedule_;
  int early_presents_ = 0;
  uint32_t speed_percent_;
  bool paused_by_key_ = false;
  bool paused_for_focus_ = false;
};

}  // namespace

int RunWindow(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config) {
  // An output that cannot be written fails before the window opens.
  RunOutputs outputs(options, program);
  if (!outputs.Open()) return OpeningFailedStatus(program);
  OutputFile present_log;
  if (!options.present_log_path.empty() && !present_log.Open(options.present_log_path)) {
    if (PendingStopStatus() == 0) std::fprintf(stderr, "%s: %s\n", program.name, present_log.error().c_str());
    return OpeningFailedStatus(program);
  }
  WindowDisplay display;
  if (!display.Open(program.name, options.window_scale, options.fullscreen)) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", program.name, display.Error().c_str());
    return kExitNoDisplay;
  }
  MachineConfig run_config = config;
  if (options.until_ns < run_config.time_limit_ns) run_config.time_limit_ns = options.until_ns;

  WindowMachineHost host(options, program, display, outputs, present_log);
  PowerOn(run_config, &host);
  if (!ScheduleKeyScript(options, program)) return kExitUsage;
  host.StartPacing();
  const RunResult result = RunProgram(program.main);
  display.Close();  // at once: the program has ended
  host.EndGifRecording(result.time_ns);
  bool written = outputs.Finish(result);
  if (present_log.is_open() && !present_log.Commit()) {
    std::fprintf(stderr, "%s: %s\n", program.name, present_log.error().c_str());
    written = false;
  }
  return RunStatus(result, written, program, run_config.time_limit_ns);
}
