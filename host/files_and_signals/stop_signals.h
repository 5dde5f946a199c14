// Signals that would end the process end the run at the next refresh instead, with a clear
// line and the status 128 + the signal's number (129 SIGHUP, 130 SIGINT, 143 SIGTERM, ...),
// so that recordings are finished and no temporary file stays. SIGPIPE and SIGXFSZ are
// ignored: a write to a closed pipe or past the file size limit fails with its reason. A
// signal ignored when the process started (nohup) stays ignored. A second signal ends the
// process at once, after removing the temporaries and killing and reaping the child
// processes (ffmpeg) remembered here, so none outlives the host.
#pragma once

#include <sys/types.h>

#include <string>

void InstallStopSignalHandlers();

// 0 while no signal came, else the exit status for the first one.
int PendingStopStatus();

// A child process the host waits for; a second signal ends it with SIGKILL and reaps it.
void RememberChildProcess(pid_t pid);
void ForgetChildProcess(pid_t pid);
// Kills and reaps the remembered child processes: the process is about to end at once.
void EndRememberedChildren();

// A line for a second signal to write, as it ends the process at once (what that drops: "intro:
// a second signal ended the run at once; r.mkv was not kept"); the slot to forget it by, or
// -1 when the table is full.
int RememberLineForAnEndAtOnce(const std::string& line);
void ForgetLineForAnEndAtOnce(int slot);

// The words for that status, e.g. "interrupted (SIGINT)".
std::string StopStatusReason(int status);
