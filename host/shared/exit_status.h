// The process exit statuses of the hosts, besides the program's own exit code.
#pragma once

constexpr int kExitUsage = 2;           // a bad option, key script or input file
constexpr int kExitNoDisplay = 3;       // the window could not be opened
constexpr int kExitOutputFailed = 4;    // a capture, trace, recording or standard output could not be written
constexpr int kExitTimeLimit = 124;     // --until passed before the program ended
constexpr int kExitWindowClosed = 125;  // the window was closed before the program ended
constexpr int kExitSignalBase = 128;    // + the number of a signal that ended the run
constexpr int kExitHungUp = 129;        // SIGHUP
constexpr int kExitInterrupted = 130;   // SIGINT
constexpr int kExitTerminated = 143;    // SIGTERM
