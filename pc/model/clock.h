// The one emulated clock, in nanoseconds since power-on. It advances only by what the
// program spends: the CPU cycles of its work (pc/model/cycle_costs.h) at the machine's cycles
// per millisecond, the bus time of its stores to video memory, and waiting for a key.
// Nothing in the model reads the wall clock.
//
// Cycles are added up in an integer and turned into time lazily: before anything that can be
// observed (a port access, a video memory store, a BIOS or DOS call) and as soon as they
// reach the next device event, so refreshes, key events and the time limit come on time (the
// renderer's pixel loop, which touches no device, leaves them to its next device access: see
// DueEvents in pc/model/cycle_costs.h). The conversion keeps its remainder, so time never
// drifts from the cycles spent.
#pragma once

#include <cstdint>

constexpr uint64_t kNsPer100Ms = 100000000;

struct ClockState {
  uint64_t now_ns = 0;
  uint64_t next_event_ns = UINT64_MAX;  // the earliest scheduled device event
  // The cycles the CPU may still spend before the next device event is due (it is due once
  // this goes below 0), counted down from an allowance: the cycles spent since now_ns and not
  // yet turned into time are cycle_allowance - cycles_left.
  int64_t cycles_left = INT64_MAX;
  int64_t cycle_allowance = INT64_MAX;
  // What the last conversion left of a nanosecond, in units of 1/cycles_per_100ms ns.
  uint64_t cycle_remainder = 0;
  // The machine: its CPU at full speed, its video bus, and the speed in percent of both.
  uint32_t cycles_per_ms = 60000;
  uint32_t full_speed_video_store_ps = 0;
  uint32_t speed_percent = 100;
  // Derived from the machine.
  uint64_t cycles_per_100ms = 6000000;  // cycles_per_ms x speed_percent
  uint64_t video_store_ps = 0;          // bus time of one byte stored to video memory
  uint64_t video_remainder_ps = 0;      // what the last bus charge left of a nanosecond
  uint32_t port_read_cycles = 58;       // DOSBox's IO delays, as cycles of the CPU
  uint32_t port_write_cycles = 43;
};

extern ClockState g_clock;

// The machine's CPU speed (cycles a millisecond, as DOSBox's cycles=fixed N), the bus time
// of a byte stored to video memory in picoseconds, and the speed of both in percent.
void SetMachineSpeed(uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent);
// Changes the speed alone; costs shrink as the speed grows.
void SetMachineSpeedPercent(uint32_t percent);

// Turns the pending cycles into time, running the device events on the way: afterwards
// now_ns is the exact time (but for a fraction of a nanosecond).
__attribute__((cold)) void SettleCycles();

// The CPU's work: the hot path of every platform call.
__attribute__((always_inline)) inline void SpendCycles(uint64_t cycles) {
  g_clock.cycles_left -= static_cast<int64_t>(cycles);
  if (__builtin_expect(g_clock.cycles_left < 0, 0)) SettleCycles();
}

// The CPU's work in conventional memory inside a routine that soon touches a device: the
// events that fall due meanwhile run at that access (the next SpendCycles, SettleCycles or
// NowNs), at their own times.
__attribute__((always_inline)) inline void SpendCyclesLeavingEvents(uint64_t cycles) {
  g_clock.cycles_left -= static_cast<int64_t>(cycles);
}

// The exact time now, the pending cycles included.
inline uint64_t NowNs() {
  SettleCycles();
  return g_clock.now_ns;
}

// Runs every device event up to `target_ns`, then sets the clock there.
void AdvanceClockTo(uint64_t target_ns);
void SpendNs(uint64_t ns);

// Bus time of `bytes` stored to video memory.
void SpendVideoBus(uint64_t bytes);

// How many steps of `cycles` CPU cycles and `video_bytes` bytes of bus time each, started now,
// are over by `time_ns`.
uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes);

// Sleeps the CPU (as HLT does) until the next device event has run.
void IdleUntilNextEvent();

// Recomputes g_clock.next_event_ns from the devices; call after scheduling anything.
void RescheduleEvents();
