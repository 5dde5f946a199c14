// The headless host: the same machine without a window and without sleeping.
#pragma once

#include "host/run/options.h"
#include "pc/model/emulated_pc.h"

int RunHeadless(const HostOptions& options, const ProgramInfo& program, const MachineConfig& config);
