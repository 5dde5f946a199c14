// The one emulated clock, in nanoseconds since power-on, and the schedule of device events.
// It advances only by what the program spends: the CPU cycles of its work (the cost table,
// pc/model/cost_table.h) at the machine's cycles per millisecond, the bus time of its stores
// to video memory, and waiting for a key. Nothing in the model reads the wall clock.
//
// Cycles are added up in an integer and turned into time lazily: the clock only counts and
// converts, and keeps for each device the time of its next event; the machine settles the
// pending cycles before anything that can be observed and runs the events that fall due
// (pc/model/machine_time.h). The conversion keeps its remainder, so time never drifts from
// the cycles spent.
#pragma once

#include <cstdint>

#include "pc/model/far_memory.h"  // ClockState

// Sets when a device's next event is due (UINT64_MAX: none).
void ClockSchedule(ClockState& clock, EventSource source, uint64_t time_ns);
// Recomputes the cycles left before the next event, after now_ns or the schedule changed.
void ClockUpdateCyclesToEvent(ClockState& clock);

// The CPU speed (cycles a millisecond, as DOSBox's cycles=fixed N), the bus time of a byte
// stored to video memory in picoseconds, and the speed of both in percent. Only with no
// cycles pending: the new rate applies from now_ns.
void ClockSetSpeed(ClockState& clock, uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent);
void ClockSetSpeedPercent(ClockState& clock, uint32_t percent);

// The cycles spent and not yet turned into time.
inline uint64_t ClockPendingCycles(const ClockState& clock) {
  return static_cast<uint64_t>(clock.cycle_allowance - clock.cycles_left);
}
// Takes the pending cycles off the count and returns the time they take (the fraction of a
// nanosecond kept for the next conversion). now_ns stays where it is.
uint64_t ClockTakePendingNs(ClockState& clock);
// The bus time of `bytes` stored to video memory, the fraction kept for the next charge.
uint64_t ClockTakeVideoBusNs(ClockState& clock, uint64_t bytes);

// How many steps of `cycles` CPU cycles and `video_bytes` bytes of bus time each, started now
// with no cycles pending, are over by `time_ns`.
uint64_t ClockStepsDoneBy(const ClockState& clock, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes);
