// The machine's time: two verbs. Charge adds the program's work (CPU cycles, bus time of video
// memory stores) to the clock; Settle turns the pending cycles into time and runs the device
// events that fall due on the way, in time order, handing each refresh to the host.
#pragma once

#include <cstdint>

#include "pc/model/clock.h"
#include "pc/model/far_memory.h"  // Settle, Charge(CallCost)
#include "pc/model/machine.h"

// Ends the run from an event (the time limit) or from the host; RunProgram catches it.
struct ProgramStopped {
  RunEnd end;
  int status;
};

// Each verb acts on a machine given by reference; the forms without one act on the one
// machine (g_machine), for the platform calls and the hosts.

// Afterwards now_ns is the exact time (but for a fraction of a nanosecond). Settle() of the
// one machine is the platform's, beside Charge (pc/model/far_memory.h).
__attribute__((cold)) void Settle(Machine& machine);

// The bus time of bytes stored to video memory.
struct VideoBusBytes {
  uint64_t count;
};
void Charge(Machine& machine, VideoBusBytes bytes);
void Charge(VideoBusBytes bytes);

// The exact time now, the pending cycles included.
inline uint64_t NowNs() {
  Settle();
  return g_core.clock.now_ns;
}

// Runs every device event up to `target_ns`, then sets the clock there.
void AdvanceClockTo(Machine& machine, uint64_t target_ns);
void AdvanceClockTo(uint64_t target_ns);

// Sleeps the CPU (as HLT does) until the next device event has run.
void IdleUntilNextEvent(Machine& machine);
void IdleUntilNextEvent();

// The machine's speed (pc/model/clock.h) from now on.
void SetMachineSpeed(uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent);
// How many steps of `cycles` CPU cycles and `video_bytes` bytes of bus time each, started now,
// are over by `time_ns`.
uint64_t StepsDoneBy(Machine& machine, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes);
uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes);
