// The window host: the emulated display in an SDL2 window, paced to the wall clock.
#pragma once

#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

int RunWindow(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config);
