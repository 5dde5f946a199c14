// What both hosts do around a run in the same way: the key script, the stop signals, and
// the status the process ends with.
#pragma once

#include <cstdint>
#include <string>

#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

// Queues the --keys events on the emulated keyboard; false after one line on stderr when
// there are more than it can hold.
bool ScheduleKeyScript(const HostOptions& options, const ProgramInfo& program);

// The status of a stop signal that came, after its line on stderr; 0 when none came.
int ReportPendingStop(const ProgramInfo& program);

// At a refresh: stops the machine with the status of a stop signal that came, after one
// line on stderr, which ends with `note` where one is given ("r.mkv was not kept: ...").
void StopOnPendingSignal(const ProgramInfo& program, const std::string& note = "");

// The status for a run that could not start because an output could not be opened: a
// signal's that interrupted the opening (after its line), else kExitOutputFailed.
int OpeningFailedStatus(const ProgramInfo& program);

// The process's status after a run whose outputs were completed (`outputs_written` false
// when one could not be). A stopped run keeps its status (window closed, a signal, an
// output that failed). Otherwise an output or a standard output that could not be written
// gives kExitOutputFailed, the time limit 124 (with its line), else the program's code. A
// failed standard output is reported here, once.
int RunStatus(const RunResult& result, bool outputs_written, const ProgramInfo& program, uint64_t limit_ns);
