// The temporaries of unfinished output files, removed however the process ends short of
// SIGKILL: on the normal path by their owners, at exit() (Xlib's fatal error handlers end a
// process that way) and on a crash signal (SIGSEGV, SIGABRT, ...) by the handlers here.
#pragma once

#include <signal.h>

// Notes DIR_FD/NAME as a file to remove if the process dies; the slot to forget it by, or -1
// when the table is full (the owner still removes it on every path it sees).
int RememberTemporary(int dir_fd, const char* name);
void ForgetTemporary(int slot);

// Removes every remembered temporary; safe inside a signal handler.
void RemoveRememberedTemporaries();

// Installs the exit and crash cleanup once; crash signals that already have a handler (a
// sanitizer's) keep it.
void InstallTemporaryCleanup();

// Holds back the crash signals that a handler here answers (sent by another process) while
// it lives: what the scope creates and notes is noted before such a signal can end the process.
class CrashSignalsHeld {
 public:
  CrashSignalsHeld();
  ~CrashSignalsHeld();
  CrashSignalsHeld(const CrashSignalsHeld&) = delete;
  CrashSignalsHeld& operator=(const CrashSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
