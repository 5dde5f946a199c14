// What main() of both programs runs: parse the command line, build the machine, run a host.
#pragma once

#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

// One host's run of the program on the machine that the options chose; returns the process
// exit status.
using HostRun = int (*)(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config);

// The hosts that a program's executable carries: --headless picks the first.
struct Hosts {
  HostRun headless;
  HostRun window;
};

int RunHost(int argc, char** argv, const ProgramInfo& program, const Hosts& hosts);
