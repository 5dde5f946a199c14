// main() of both programs: parse the command line, build the machine, run a host.
#pragma once

#include "host/common/options.h"
#include "pc/model/machine.h"

int RunHost(int argc, char** argv, const ProgramInfo& program);

// The two hosts. Each returns the process exit status.
int RunHeadless(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config);
int RunWindow(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config);
