// The window host: the emulated display in an SDL window, the real keyboard, and emulated
// time held to the wall clock; the window's own keys for screenshots, GIF recordings,
// pause, steps between refreshes and machine speed.
#include "host/window/window_host.h"

#include <SDL_events.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "host/capture/capture_folder.h"
#include "host/capture/recording.h"
#include "host/files_and_signals/output_file.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/run/run_outputs.h"
#include "host/run/run_steps.h"
#include "host/shared/console_echo.h"
#include "host/shared/exit_status.h"
#include "host/shared/printable_text.h"
#include "host/shared/standard_streams.h"
#include "host/shared/wall_clock_pacer.h"
#include "host/window/lost_window.h"
#include "host/window/present_schedule.h"
#include "host/window/run_moments.h"
#include "host/window/window_capture.h"
#include "host/window/window_display.h"
#include "host/window/window_hotkeys.h"
#include "host/window/window_keyboard.h"
#include "host/window/window_title.h"
#include "pc/model/emulated_pc.h"

namespace {

// While paused, the host looks at the window's events, the stop signals and the title this
// often, and sleeps in between.
constexpr int kPausedPollMs = 10;

// A vsync'd present that returns this many times in a row well before its display frame
// does not wait for the display.
constexpr int kEarlyPresentsForNoVsync = 3;

// On its way to a moment the host looks at the window's events and the title every this
// many refreshes (about 0.9 s of emulated time, some milliseconds of the host's).
constexpr uint64_t kOnTheWayPollRefreshes = 64;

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
  WindowMachineHost(const HostOptions& options, const ProgramInfo& program, WindowDisplay& display, RunOutputs& outputs,
                    OutputFile& present_log)
      : options_(options),
        program_(program),
        display_(display),
        outputs_(outputs),
        present_log_(present_log),
        captures_(options.capture_dir, program.name),
        title_(program.name),
        schedule_(display.RefreshRate(), display.OpenedPresentNs()),
        moments_(options.start_at_ns),
        speed_percent_(options.speed_percent) {}

  // Before each pass from power-on, the first and every rebuild.
  void BeginPass() {
    moments_.BeginPass();
    speed_percent_ = options_.speed_percent;
    title_.SetRebuilding(moments_.OnTheWay());
    UpdateTitle();
  }

  void StartPacing() { pacer_.Anchor(MachineTimeNs(), WallClockNs()); }

  // Whether the pass that ended was stopped to rebuild a moment (Alt+Left).
  bool TakeRebuild() { return moments_.TakeRebuild(); }
  // Whether the run ended before the --start-at moment.
  bool MissedStart() const { return moments_.MissedStart(); }

  void OnRefresh(const Frame& frame) override {
    const RunMoments::Place place = moments_.AtRefresh(frame.number, NextRefreshTimeNs());
    GiveInputsAgain(frame.number);
    if (place == RunMoments::Place::kOnTheWay) {
      GoOn(frame);
      return;
    }
    if (place == RunMoments::Place::kArrived) {
      Arrive();
    } else {
      // Waiting here also keeps a program that busy-polls a port from spinning a host core.
      const uint64_t wait_ns = pacer_.WaitNs(frame.time_ns, WallClockNs());
      if (wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
    }
    HandleEvents(frame);
    StopOnPendingSignal(program_);
    if (IsPaused()) StayPaused(frame);
    Record(frame);
    Present(frame);
    UpdateTitle();
  }

  // A rebuilt pass says again what the run said before: the run's console output and port
  // log hold it once.
  void OnConsoleOutput(uint8_t character) override {
    if (moments_.NewConsoleByte()) EchoConsoleByte(character);
  }

  void OnKeyboardPortRead(uint64_t time_ns, uint8_t value) override {
    if (moments_.NewPortRead()) outputs_.OnKeyboardPortRead(time_ns, value);
  }

  // The end of the run, however it came: a GIF started with Ctrl+F6 is kept.
  void EndGifRecording(uint64_t end_ns) {
    if (gif_) StopGifRecording(end_ns);
  }

 private:
  bool IsPaused() const { return paused_by_key_ || paused_for_focus_; }

  void HandleEvents(const Frame& frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) Dispatch(event, frame);
    StopIfWindowLost();
  }

  // A window another client destroyed, or an X server gone, ends the run (with a stop
  // signal's status where the signal came first).
  void StopIfWindowLost() {
    if (!WindowWasLost()) return;
    if (XServerWasLost() && StopCameBeforeXServerLoss()) StopOnPendingSignal(program_);  // the stop came first
    StopForClosedWindow(XServerWasLost() ? "the X server went away" : "window closed");
  }

  void Dispatch(const SDL_Event& event, const Frame& frame) {
    switch (event.type) {
      case SDL_KEYDOWN:
        // Where the run replays what it was given, the program takes no new keys.
        Act(keyboard_.OnKeyDown(event.key, frame.time_ns, !IsPaused() && moments_.Live()), frame);
        break;
      case SDL_KEYUP: keyboard_.OnKeyUp(event.key, frame.time_ns); break;
      case SDL_WINDOWEVENT: HandleWindowEvent(event.window, frame.time_ns); break;
      case SDL_QUIT: StopForClosedWindow(); break;
      default: break;
    }
    KeepKeys();
  }

  // The keys just scheduled join the run's inputs, to be given again by a rebuild.
  void KeepKeys() {
    for (const KeyEvent& key : keyboard_.TakeScheduled()) moments_.AddKey(key);
  }

  void GiveInputsAgain(uint64_t refresh) {
    for (const HostInput& input : moments_.InputsAt(refresh)) {
      if (input.is_key) {
        ScheduleKeyEvent(input.key);
      } else {
        speed_percent_ = input.speed_percent;
        SetMachineSpeedPercent(speed_percent_);
      }
    }
  }

  // A refresh before the moment the pass goes to: the outputs take it (the first time), the
  // window shows nothing. Closing the window and its changes are seen; the keys wait in their
  // order for the moment (a second Alt+Left steps back again from there).
  void GoOn(const Frame& frame) {
    if (moments_.NewRefresh(frame.number)) outputs_.OnRefresh(frame, false);
    StopOnPendingSignal(program_);
    if (frame.number % kOnTheWayPollRefreshes != 0) return;
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1) StopForClosedWindow();
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
      HandleWindowEvent(event.window, frame.time_ns);
    }
    SDL_FlushEvents(SDL_TEXTEDITING, SDL_LASTEVENT);  // what the host does not read: text, the mouse
    KeepKeys();
    StopIfWindowLost();
    UpdateTitle();
  }

  // The moment a pass went to: the window shows it paused, with its time in the title (the
  // --start-at moment itself, or after a rebuild the refresh's).
  void Arrive() {
    paused_by_key_ = true;
    title_.SetRebuilding(false);
    title_.SetPaused(true);
    moment_due_ = true;
    moment_ns_ = rebuilt_ ? kRefreshTime : options_.start_at_ns;
  }

  void HandleWindowEvent(const SDL_WindowEvent& event, uint64_t time_ns) {
    switch (event.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keyboard_.ReleaseAll(time_ns);  // their releases go to another window
        if (options_.pause_on_focus_loss) SetPausedForFocus(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: SetPausedForFocus(false); break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESTORED: display_.Invalidate(); break;
      case SDL_WINDOWEVENT_CLOSE: StopForClosedWindow(); break;
      default: break;
    }
  }

  void Act(HostAction action, const Frame& frame) {
    switch (action) {
      case HostAction::kNone: break;
      case HostAction::kToggleFullscreen: display_.ToggleFullscreen(); break;
      case HostAction::kScreenshot: TakeScreenshot(frame); break;
      case HostAction::kToggleRecording:
        if (gif_) {
          StopGifRecording(frame.time_ns);
        } else {
          StartGifRecording();
        }
        break;
      case HostAction::kToggleLook:
        display_.SetLook(display_.look() == Look::kCrt ? Look::kSharp : Look::kCrt);
        title_.Note(std::string("look ") + LookName(display_.look()), WallClockNs());
        break;
      case HostAction::kSlower:
      case HostAction::kFaster: ChangeSpeed(action == HostAction::kFaster); break;
      case HostAction::kTogglePause:
        paused_by_key_ = !paused_by_key_;
        title_.SetPaused(IsPaused());
        if (!paused_by_key_) {
          title_.ClearMoment();
          step_ = false;
        }
        title_.Note(paused_by_key_ ? "paused" : "resumed", WallClockNs());
        break;
      case HostAction::kStepForward:
        if (IsPaused()) step_ = true;
        break;
      case HostAction::kStepBack:
        if (IsPaused()) StepBack(frame);
        break;
    }
  }

  // Rebuilds the run from power-on up to the refresh before the one on show: this pass ends
  // here, and RunWindow starts the next.
  void StepBack(const Frame& frame) {
    if (gif_ || !options_.record_path.empty()) {  // a recording cannot go back in time
      title_.Note("no step back while recording", WallClockNs());
      return;
    }
    if (frame.number == 0) {
      title_.Note("no refresh before this one", WallClockNs());
      return;
    }
    // The keys held now are released where the run leaves off, so that the rebuilt run comes
    // back to this refresh as it was, and goes on from it with no key held.
    if (moments_.Live()) {
      keyboard_.ReleaseAll(frame.time_ns);
      KeepKeys();
    }
    moments_.StepBack(frame.number);
    rebuilt_ = true;
    title_.SetRebuilding(true);
    UpdateTitle();
    StopMachine(kExitWindowClosed);  // the status is not the run's: a rebuild follows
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
    if (moment_due_) {  // a moment gone to or stepped to: drawn even if the picture is the same
      title_.SetMoment(moment_ns_ == kRefreshTime ? frame.time_ns : moment_ns_);
      moment_due_ = false;
      moment_ns_ = kRefreshTime;
      display_.Invalidate();
    }
    while (IsPaused()) {
      bool presented = false;
      Show(frame, &presented);  // the refresh the pause began at, and again when the window needs it
      if (presented) LogPresentation(WallClockNs(), frame.number);
      UpdateTitle();
      HandleEvents(frame);
      StopOnPendingSignal(program_);
      if (step_) {  // one refresh on, and the next is shown paused
        step_ = false;
        moment_due_ = true;
        break;
      }
      if (IsPaused()) std::this_thread::sleep_for(std::chrono::milliseconds(kPausedPollMs));
    }
    // The time spent paused is no debt of the emulation.
    pacer_.Anchor(frame.time_ns, WallClockNs());
  }

  void TakeScreenshot(const Frame& frame) {
    CaptureNames names;
    std::string error;
    if (!WriteScreenshot(captures_, frame, display_.look(), options_.view_width, options_.view_height, names, error)) {
      std::fprintf(stderr, "%s: no screenshot: %s\n", program_.name, error.c_str());
      title_.Note("screenshot failed", WallClockNs());
      return;
    }
    Announce("screenshot", names.paths[0], " (and " + QuotedText(names.paths[1]) + ")");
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
    gif_line_ = RememberLineForAnEndAtOnce(std::string(program_.name) + ": a second signal ended the run at once; " +
                                           gif_names_.paths[0] + " was not kept\n");
    Announce("recording", gif_names_.paths[0]);
  }

  void StopGifRecording(uint64_t end_ns) {
    std::string error;
    if (!gif_->HasFrames()) {  // started and stopped while paused, or before the first refresh
      gif_->Abandon();
      EndGif();
      title_.SetRecording(false);
      ReleaseCaptureNames(gif_names_);
      FailGifRecording("no refresh came while it was on (emulated time stood still), so there is no picture to keep");
      return;
    }
    const bool finished = gif_->Finish(end_ns, error);
    EndGif();
    title_.SetRecording(false);
    if (!finished) {
      ReleaseCaptureNames(gif_names_);
      FailGifRecording(error);
      return;
    }
    Announce("recorded", gif_names_.paths[0]);
  }

  // The Ctrl+F6 recording is completed or given up from here, and says which.
  void EndGif() {
    gif_.reset();
    ForgetLineForAnEndAtOnce(std::exchange(gif_line_, -1));
  }

  // A capture file in one line on standard output, and for a moment in the title.
  void Announce(const std::string& what, const std::string& path, const std::string& more = "") {
    const std::string line = std::string(program_.name) + ": " + what + " " + QuotedText(path) + more + "\n";
    WriteStandardOutput(line.data(), line.size());
    FlushStandardOutput();
    title_.Note(what + " " + BaseName(path), WallClockNs());
  }

  void FailGifRecording(const std::string& error) {
    std::fprintf(stderr, "%s: no GIF recording: %s\n", program_.name, error.c_str());
    title_.Note("recording failed", WallClockNs());
  }

  void ChangeSpeed(bool faster) {
    if (!moments_.Live()) {  // the run replays what it was given up to the furthest refresh
      title_.Note("replaying: speed stays " + std::to_string(speed_percent_) + "%", WallClockNs());
      return;
    }
    const uint32_t next = NextSpeedPercent(speed_percent_, faster);
    if (next != speed_percent_) {
      speed_percent_ = next;
      SetMachineSpeedPercent(speed_percent_);
      moments_.AddSpeed(speed_percent_);
    }
    const bool at_end = NextSpeedPercent(speed_percent_, faster) == speed_percent_;
    title_.Note(
        "speed " + std::to_string(speed_percent_) + "%" + (at_end ? (faster ? " (fastest)" : " (slowest)") : ""),
        WallClockNs());
  }

  // Every refresh goes to the outputs and recordings, whether or not the window draws it again.
  void Record(const Frame& frame) {
    std::string error;
    if (gif_ && !gif_->AddFrame(frame, error)) {
      gif_->Abandon();
      EndGif();
      ReleaseCaptureNames(gif_names_);
      title_.SetRecording(false);
      FailGifRecording(error);
    }
    if (moments_.NewRefresh(frame.number)) outputs_.OnRefresh(frame);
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
  RunOutputs& outputs_;      // --trace, --port-log, --frames, --screenshot, --record
  OutputFile& present_log_;  // --present-log
  CaptureFolder captures_;
  std::unique_ptr<Recorder> gif_;  // Ctrl+F6
  CaptureNames gif_names_;
  int gif_line_ = -1;  // what a second signal says of the GIF it drops
  WindowTitle title_;
  WindowKeyboard keyboard_;
  WallClockPacer pacer_;
  PresentSchedule schedule_;
  int early_presents_ = 0;
  RunMoments moments_;
  static constexpr uint64_t kRefreshTime = UINT64_MAX;
  bool moment_due_ = false;            // the next pause shows its moment in the title:
  uint64_t moment_ns_ = kRefreshTime;  // --start-at's, or the refresh's own time
  bool rebuilt_ = false;               // a pass was rebuilt from power-on
  bool step_ = false;                  // Alt+Right while paused
  uint32_t speed_percent_;
  bool paused_by_key_ = false;
  bool paused_for_focus_ = false;
};

// The look the window starts in: --look where given, else the monitor's.
Look WindowLook(const HostOptions& options) { return options.look.value_or(kDefaultWindowLook); }

// Where the X server's end is found with no refresh to follow (while the window opens, or on
// another of SDL's connections), the run stops there: with the status of the stop signal
// that came before it, else as for a closed window.
RunResult StopForLostXServer(const ProgramInfo& program) {
  int status = StopCameBeforeXServerLoss() ? ReportPendingStop(program) : 0;
  if (status == 0) {
    std::fprintf(stderr, "%s: the X server went away; the program was stopped\n", program.name);
    status = kExitWindowClosed;
  }
  return RunResult{RunEnd::kStopped, status, MachineTimeNs()};
}

// The host's ending for a lost X server, in place while it lives.
class LostXServerEnding {
 public:
  explicit LostXServerEnding(std::function<int()> ending) { SetLostXServerEnding(std::move(ending)); }
  ~LostXServerEnding() { SetLostXServerEnding(nullptr); }
  LostXServerEnding(const LostXServerEnding&) = delete;
  LostXServerEnding& operator=(const LostXServerEnding&) = delete;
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
  display.SetLook(WindowLook(options));
  MachineConfig run_config = config;
  if (options.until_ns < run_config.time_limit_ns) run_config.time_limit_ns = options.until_ns;
  // The outputs are completed once, however the run ends: at its end, or from the handler
  // of an X server that ended where the run cannot stop at a refresh.
  std::unique_ptr<WindowMachineHost> host;
  std::optional<int> status;
  const auto finish = [&](const RunResult& result) {
    if (status) return *status;
    if (host) host->EndGifRecording(result.time_ns);
    bool written = outputs.Finish(result);
    if (present_log.is_open() && !present_log.Commit()) {
      std::fprintf(stderr, "%s: %s\n", program.name, present_log.error().c_str());
      written = false;
    }
    status = RunStatus(result, written, program, run_config.time_limit_ns);
    return *status;
  };
  const LostXServerEnding before_the_end([&] { return finish(StopForLostXServer(program)); });
  if (!display.Open(program.name, options.window_scale, options.fullscreen)) {
    std::fprintf(stderr, "%s: cannot open a window: %s\n", program.name, display.Error().c_str());
    return kExitNoDisplay;
  }

  host = std::make_unique<WindowMachineHost>(options, program, display, outputs, present_log);
  // A moment rebuilt (Alt+Left) ends a pass; the next powers on again, as the program's
  // fresh image, with the same options and key script.
  RunResult result;
  for (bool first_pass = true;; first_pass = false) {
    if (!first_pass && program.reset_variables != nullptr) program.reset_variables();
    host->BeginPass();
    PowerOn(run_config, host.get());
    if (!ScheduleKeyScript(options, program)) return kExitUsage;
    host->StartPacing();
    result = RunProgram(program.main);
    if (!host->TakeRebuild()) break;
  }
  const LostXServerEnding after_the_end([&] { return finish(result); });
  display.Close();  // at once: the program has ended
  if (result.end == RunEnd::kExited && host->MissedStart()) {
    std::fprintf(stderr, "%s: the program ended at %.3f s, before --start-at %.3f s\n", program.name,
                 static_cast<double>(result.time_ns) / 1e9, static_cast<double>(options.start_at_ns) / 1e9);
  }
  return finish(result);
}
