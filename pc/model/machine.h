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

// The emulated PC: its devices and what the run was given, and the memory and clock of its
// core (pc/model/far_memory.h), which stands apart so that program code reaches it without the
// devices. The devices' functions take what they touch of it by reference. There is one
// (g_machine, on g_core), which the platform calls act on; PowerOn resets all of it at once.
struct Machine {
  explicit Machine(MachineCore& core) : memory(core.memory), clock(core.clock) {}

  uint8_t (&memory)[kMemorySize];
  ClockState& clock;
  VgaState vga;
  KeyboardState keyboard;
  VideoBiosState video_bios;
  DosState dos;
  MachineHost* host = nullptr;
  uint64_t time_limit_ns = UINT64_MAX;  // from the program's start
};

// Resets the devices and what the run was given to their power-on state; the core stays.
void ResetDevices(Machine& machine);

extern Machine g_machine;
