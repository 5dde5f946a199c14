// Signal handling: the handler only notes the signal; the hosts act on it at a refresh.
#include "host/files_and_signals/stop_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/files_and_signals/temporary_files.h"
#include "host/shared/exit_status.h"

namespace {

// The first stop signal is only recorded as an exit status, which PendingStopStatus gives to code
// that polls it. A second one finishes the process inside the handler: remembered lines go to
// stderr, temporaries are removed, children are killed and reaped, then _exit. Normal code fills
// the fixed tables of children and lines beforehand, and the handler reads them through atomics
// without allocating. None of this takes effect until InstallStopSignalHandlers has run.
volatile sig_atomic_t g_stop_status = 0;

constexpr int kChildSlots = 8;
std::atomic<pid_t> g_children[kChildSlots];

void EndChildren() {  // also inside the signal handler: no allocation, no locks
  for (std::atomic<pid_t>& slot : g_children) {
    // Taking the pid out before the kill means a handler that interrupts this loop finds 0 and
    // cannot signal the same child twice. Zero marks a free slot and must not reach kill, where it
    // would mean the whole process group.
    const pid_t pid = slot.exchange(0);
    if (pid <= 0) continue;
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// Lines a signal handler may write: no allocation, no locks.
struct LineSlot {
  std::atomic<bool> used{false};
  size_t length = 0;
  char text[512] = {};
};
LineSlot g_lines[4];

void WriteRememberedLines() {
  for (LineSlot& slot : g_lines) {
    if (!slot.used.load()) continue;
    size_t done = 0;
    while (done < slot.length) {
      const ssize_t n = write(STDERR_FILENO, slot.text + done, slot.length - done);
      if (n <= 0 && errno != EINTR) break;
      if (n > 0) done += static_cast<size_t>(n);
    }
  }
}

void NoteSignal(int signal_number) {
  // The status comes from the signal being handled: SIGINT (2) records 130, and a SIGTERM (15)
  // after it exits with 143. _exit skips exit handlers and stream flushing, which are not safe
  // here.
  if (g_stop_status != 0) {
    WriteRememberedLines();
    RemoveRememberedTemporaries();
    EndChildren();
    _exit(kExitSignalBase + signal_number);
  }
  g_stop_status = kExitSignalBase + signal_number;
}

struct SignalName {
  int number;
  const char* name;
  const char* words;  // for the line, or nullptr for "stopped by NAME"
};

constexpr SignalName kSignalNames[] = {
    {SIGHUP, "SIGHUP", "hung up"},      {SIGINT, "SIGINT", "interrupted"}, {SIGQUIT, "SIGQUIT", "quit"},
    {SIGTERM, "SIGTERM", "terminated"}, {SIGUSR1, "SIGUSR1", nullptr},     {SIGUSR2, "SIGUSR2", nullptr},
    {SIGALRM, "SIGALRM", nullptr},      {SIGVTALRM, "SIGVTALRM", nullptr}, {SIGPROF, "SIGPROF", nullptr},
    {SIGXCPU, "SIGXCPU", nullptr},      {SIGIO, "SIGIO", nullptr},
#ifdef SIGPWR
    {SIGPWR, "SIGPWR", nullptr},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT", nullptr},
#endif
};

// Every signal whose default action ends the process and that says nothing about a fault.
std::vector<int> StopSignals() {
  std::vector<int> signals;
  for (const SignalName& entry : kSignalNames) signals.push_back(entry.number);
#ifdef SIGRTMIN
  // SIGRTMIN may be a runtime value, so these cannot sit in the constexpr table.
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) signals.push_back(n);
#endif
  return signals;
}

bool IsIgnored(int signal_number) {
  struct sigaction current;
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a write blocked on a FIFO returns, and the run can stop
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void InstallStopSignalHandlers() {
  InstallTemporaryCleanup();
  for (const int signal_number : StopSignals()) {
    if (!IsIgnored(signal_number)) Install(signal_number, NoteSignal);  // nohup's SIGHUP stays ignored
  }
  // Unlike a handler, SIG_IGN is kept across exec, so a child program inherits it unless it is
  // reset.
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
}

int PendingStopStatus() { return g_stop_status; }

void RememberChildProcess(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_children) {
    // A failed exchange overwrites this with the slot's pid, so it has to start at 0 for each
    // slot.
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return;
  }
}

void ForgetChildProcess(pid_t pid) {
  for (std::atomic<pid_t>& slot : g_children) {
    pid_t expected = pid;
    // If EndChildren already took the pid, no slot matches and nothing changes.
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void EndRememberedChildren() { EndChildren(); }

int RememberLineForAnEndAtOnce(const std::string& line) {
  for (int i = 0; i < static_cast<int>(sizeof g_lines / sizeof g_lines[0]); ++i) {
    LineSlot& slot = g_lines[i];
    // A line of 512 bytes or more fits no slot and also yields -1.
    if (slot.used.load() || line.size() >= sizeof slot.text) continue;
    std::memcpy(slot.text, line.data(), line.size());
    slot.length = line.size();
    // Set last, so a handler arriving during the copy skips the slot instead of writing half a
    // line.
    slot.used.store(true);
    return i;
  }
  return -1;
}

void ForgetLineForAnEndAtOnce(int slot) {
  // A -1 from a failed remember is accepted and does nothing.
  if (slot >= 0 && slot < static_cast<int>(sizeof g_lines / sizeof g_lines[0])) g_lines[slot].used.store(false);
}

std::string StopStatusReason(int status) {
  // For example, 130 gives 2, which the table turns into "interrupted (SIGINT)".
  const int signal_number = status - kExitSignalBase;
  for (const SignalName& entry : kSignalNames) {
    if (entry.number != signal_number) continue;
    return entry.words != nullptr ? std::string(entry.words) + " (" + entry.name + ")"
                                  : std::string("stopped by ") + entry.name;
  }
#ifdef SIGRTMIN
  if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
    return "stopped by SIGRTMIN+" + std::to_string(signal_number - SIGRTMIN);
  }
#endif
  return "stopped by signal " + std::to_string(signal_number);
}
