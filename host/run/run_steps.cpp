// The steps both hosts share around a run.
#include "host/run/run_steps.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/files_and_signals/stop_signals.h"
#include "host/shared/exit_status.h"
#include "host/shared/key_script.h"
#include "host/shared/standard_streams.h"
#include "pc/model/emulated_pc.h"

namespace {

// A note follows after a second "; ", and without one the line ends at "stopped".
void SayStopped(const ProgramInfo& program, int status, const std::string& note = "") {
  std::fprintf(stderr, "%s: %s; the program was stopped%s%s\n", program.name, StopStatusReason(status).c_str(),
               note.empty() ? "" : "; ", note.c_str());
}

}  // namespace

bool ScheduleKeyScript(const HostOptions& options, const ProgramInfo& program) {
  std::string error;
  if (ScheduleKeyEvents(options.key_events, error)) return true;
  std::fprintf(stderr, "%s: --keys: %s\n", program.name, error.c_str());
  return false;
}

int ReportPendingStop(const ProgramInfo& program) {
  const int status = PendingStopStatus();
  if (status != 0) SayStopped(program, status);
  return status;
}

// The line is printed before the machine is stopped. With no signal pending this does nothing, so
// it can be called at any refresh.
void StopOnPendingSignal(const ProgramInfo& program, const std::string& note) {
  if (const int status = PendingStopStatus(); status != 0) {
    SayStopped(program, status, note);
    StopMachine(status);
  }
}

int OpeningFailedStatus(const ProgramInfo& program) {
  if (const int status = PendingStopStatus(); status != 0) {
    std::fprintf(stderr, "%s: %s before the program started\n", program.name, StopStatusReason(status).c_str());
    return status;
  }
  return kExitOutputFailed;
}

// The order of the checks is the order of precedence. A run that reached its time limit with an
// output that failed ends with 4, not 124, and the time limit line is not printed. limit_ns serves
// only that message.
int RunStatus(const RunResult& result, bool outputs_written, const ProgramInfo& program, uint64_t limit_ns) {
  // Buffered text may fail only when it is really written, so the flush has to come before the
  // error is asked for.
  FlushStandardOutput();
  if (StandardOutputError() != 0) {
    std::fprintf(stderr, "%s: %s\n", program.name, StandardOutputProblem().c_str());
    outputs_written = false;
  }
  // A stop already has its status, so it outranks even the standard output failure just reported.
  if (result.end == RunEnd::kStopped) return result.status;
  if (const int status = PendingStopStatus(); status != 0) {  // it came while the outputs were completed
    SayStopped(program, status);
    return status;
  }
  // Tested after the signal, because a signal may itself be what broke off an output.
  if (!outputs_written) return kExitOutputFailed;
  if (result.end == RunEnd::kTimeLimit) {
    std::fprintf(stderr, "%s: the program did not end within %.3f s of emulated time\n", program.name,
                 static_cast<double>(limit_ns) / 1e9);
    return kExitTimeLimit;
  }
  return result.status;
}
