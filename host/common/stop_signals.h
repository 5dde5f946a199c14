// SIGINT and SIGTERM end a run at the next refresh, with a clear line and a defined status.
#pragma once

void InstallStopSignalHandlers();

// 0 while no signal came, else the exit status for it (kExitInterrupted, kExitTerminated).
int PendingStopStatus();

// The line for that status, e.g. "interrupted (SIGINT)".
const char* StopStatusReason(int status);
