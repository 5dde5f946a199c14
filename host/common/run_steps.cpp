// The steps both hosts share around a run.
#include "host/common/run_steps.h"

#include <cstdio>

#include "host/common/exit_status.h"
#include "host/common/stop_signals.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"

// Handles failure in two ways. A step around the run prints one line and returns false, while a
// step inside it, which has no result to return, stops the machine with an exit status. A
// recording goes through Open, then Add for its frames, then Finish or Abandon. The recorder
// pointer is the state these share, and while it is null the later calls do nothing.
bool ScheduleKeyScript(const HostOptions& options, const ProgramInfo& program) {
  for (const KeyEvent& event : options.key_events) {
    // Stops at the first event refused; those accepted before it are not taken back here.
    if (!ScheduleKeyEvent(event)) {
      std::fprintf(stderr, "%s: --keys: more than %d key events\n", program.name, kMaxPendingKeyEvents);
      return false;
    }
  }
  return true;
}

void StopOnPendingSignal(const ProgramInfo& program) {
  // Zero must be sorted out first, as StopStatusReason words every status but kExitInterrupted as
  // SIGTERM.
  if (const int status = PendingStopStatus(); status != 0) {
    std::fprintf(stderr, "%s: %s; the program was stopped\n", program.name, StopStatusReason(status));
    StopMachine(status);
  }
}

int ReportTimeLimit(const ProgramInfo& program, uint64_t limit_ns) {
  // A limit of 2500000000 ns prints as 2.500 s.
  std::fprintf(stderr, "%s: the program did not end within %.3f s of emulated time\n", program.name,
               static_cast<double>(limit_ns) / 1e9);
  return kExitTimeLimit;
}

bool RunRecording::Open(const HostOptions& options) {
  if (options.record_path.empty()) return true;
  std::string error;
  const RecordSettings settings = {options.record_start_ns, options.gif_scale, options.video_width, options.video_height};
  recorder_ = OpenRecorder(options.record_path, settings, error);
  if (!recorder_) {
    std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
    return false;
  }
  path_ = options.record_path;
  return true;
}

void RunRecording::Add(const Frame& frame) {
  std::string error;
  // The recorder stays set after a failed frame, so Finish or Abandon still has to release it.
  if (recorder_ && !recorder_->AddFrame(frame, error)) {
    std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
    StopMachine(kExitOutputFailed);
  }
}

bool RunRecording::Finish(uint64_t end_ns) {
  if (!recorder_) return true;
  std::string error;
  const bool finished = recorder_->Finish(end_ns, error);
  // Released before the result is looked at, so a later Finish or Abandon finds nothing to do,
  // even after a failure.
  recorder_.reset();
  if (!finished) {
    std::fprintf(stderr, "%s: %s\n", program_.name, error.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: recorded %s\n", program_.name, path_.c_str());
  return true;
}

void RunRecording::Abandon() {
  if (recorder_) recorder_->Abandon();
  recorder_.reset();
}
