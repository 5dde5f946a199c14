// Signal handling: the handler only notes the signal; the hosts act on it at a refresh.
#include "host/common/stop_signals.h"

#include <csignal>

#include "host/common/exit_status.h"

namespace {

volatile std::sig_atomic_t g_stop_status = 0;

void NoteSignal(int signal_number) {
  g_stop_status = signal_number == SIGINT ? kExitInterrupted : kExitTerminated;
}

}  // namespace

void InstallStopSignalHandlers() {
  std::signal(SIGINT, NoteSignal);
  std::signal(SIGTERM, NoteSignal);
}

int PendingStopStatus() { return g_stop_status; }

const char* StopStatusReason(int status) {
  return status == kExitInterrupted ? "interrupted (SIGINT)" : "terminated (SIGTERM)";
}
