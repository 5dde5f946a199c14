// The emulated PC inside: its devices as one machine. Hosts and tools see pc/model/emulated_pc.h.
#pragma once

#include <cstdint>

#include "pc/model/clock.h"
#include "pc/model/dos_runtime.h"
#include "pc/model/emulated_pc.h"
#include "pc/model/keyboard.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "pc/model/video_bios.h"

// The emulated PC's devices and what the run was given, beside its memory and clock (g_core,
// pc/model/far_memory.h). There is one (g_machine), which the platform calls act on; PowerOn
// resets all of it at once.
struct Machine {
  VgaState vga;
  KeyboardState keyboard;
  VideoBiosState video_bios;
  DosState dos;
  MachineHost* host = nullptr;
  uint64_t time_limit_ns = UINT64_MAX;  // from the program's start
};

extern Machine g_machine;
