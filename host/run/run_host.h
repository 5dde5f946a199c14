// What main() of both programs runs: parse the command line, build the machine, run a host.
#pragma once

#include <string>
#include <vector>

#include "host/run/glyph_table_file.h"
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

// The program's run with these command-line words (argv without its first); with
// `check_only` the words, their files and the ROM font are checked as the run checks them,
// with the same messages, and nothing runs (status 0 when all is well).
int RunArguments(const std::vector<std::string>& arguments, const ProgramInfo& program, const Hosts& hosts,
                 bool check_only);

// The machine that the options choose, for a run of the program's own before the one asked
// for; a ROM font that can be read once only (a pipe) is left to that run. False when the
// font cannot be read.
bool TimingMachine(const HostOptions& options, const ProgramInfo& program, MachineConfig& config, GlyphTable& rom_font);

int RunHost(int argc, char** argv, const ProgramInfo& program, const Hosts& hosts);
