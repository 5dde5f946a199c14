// A fixed table of temporaries that a signal handler may read: no allocation, no locks.
#include "host/files_and_signals/temporary_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Owners note a file in a free slot of g_slots and get its index back to forget it by; whatever is
// still marked is unlinked at exit or on a crash. The used flag guards each slot: it is set after
// the folder and name are written, so a handler that interrupts the filling skips the half-written
// slot.
constexpr int kSlots = 64;
constexpr size_t kNameBytes = 256;

struct Slot {
  std::atomic<bool> used{false};
  int dir_fd = -1;
  char name[kNameBytes] = {};
};

Slot g_slots[kSlots];

constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

void RemoveAtExit() { RemoveRememberedTemporaries(); }

// The crash goes on as it would have (a core dump, the signal's status) once the files are gone.
void RemoveAndRaise(int signal_number) {
  RemoveRememberedTemporaries();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

int RememberTemporary(int dir_fd, const char* name) {
  // The longest name that fits has 255 bytes, leaving one for the terminator.
  if (std::strlen(name) >= kNameBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.used.load()) continue;
    // The descriptor is stored, not duplicated, so the owner must keep it open until the slot is
    // forgotten.
    slot.dir_fd = dir_fd;
    std::strcpy(slot.name, name);
    slot.used.store(true);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) g_slots[slot].used.store(false);
}

void RemoveRememberedTemporaries() {
  for (Slot& slot : g_slots) {
    if (slot.used.exchange(false)) unlinkat(slot.dir_fd, slot.name, 0);
  }
}

void InstallTemporaryCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RemoveAtExit);
  for (const int signal_number : kCrashSignals) {
    struct sigaction current {};
    // A handler set with SA_SIGINFO lives in another field, so the flag is tested as well as
    // sa_handler.
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveAndRaise;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER leaves the signal unblocked inside the handler, so its raise takes effect at
    // once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal_number, &action, nullptr);
  }
}

CrashSignalsHeld::CrashSignalsHeld() {
  sigset_t crash_signals;
  sigemptyset(&crash_signals);
  for (const int signal_number : kCrashSignals) sigaddset(&crash_signals, signal_number);
  // The old mask is saved and later restored whole, so a signal blocked before this scope stays
  // blocked after it.
  pthread_sigmask(SIG_BLOCK, &crash_signals, &saved_);
}

CrashSignalsHeld::~CrashSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
