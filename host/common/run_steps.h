// What both hosts do around a run in the same way: the key script, the stop signals, the
// --record file and the line for a run that reached its time limit.
#pragma once

#include <cstdint>
#include <memory>

#include "host/common/options.h"
#include "host/capture/recording.h"
#include "pc/model/vga.h"

// Queues the --keys events on the emulated keyboard; false after one line on stderr when
// there are more than it can hold.
bool ScheduleKeyScript(const HostOptions& options, const ProgramInfo& program);

// At a refresh: stops the machine with the status of a SIGINT or SIGTERM that came, after
// one line on stderr.
void StopOnPendingSignal(const ProgramInfo& program);

// One line on stderr for a run stopped at --until; the status for it.
int ReportTimeLimit(const ProgramInfo& program, uint64_t limit_ns);

// The --record file of a run. Without --record every call does nothing.
class RunRecording {
 public:
  explicit RunRecording(const ProgramInfo& program) : program_(program) {}

  // Opens the file before anything runs; false after one line on stderr.
  bool Open(const HostOptions& options);
  // Every refresh; a write error stops the machine with kExitOutputFailed.
  void Add(const Frame& frame);
  // The program ended (or reached --until): completes the file; false after one line on stderr.
  bool Finish(uint64_t end_ns);
  // The run was stopped (window closed, a signal): no partial file stays.
  void Abandon();

 private:
  const ProgramInfo& program_;
  std::string path_;
  std::unique_ptr<Recorder> recorder_;
};
