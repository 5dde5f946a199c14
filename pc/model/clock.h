// The one emulated clock, in nanoseconds since power-on. It advances only by what the
// program spends: port accesses, video memory stores, and waiting for a key. Nothing in the
// model reads the wall clock.
#pragma once

#include <cstdint>

// Bus costs at 100% machine speed. A 64000-byte copy to video memory takes about one
// refresh (14.27 ms), so unpaced frame loops run at about 70 frames a second.
constexpr uint64_t kPortAccessNs = 1000;       // one ISA I/O cycle
constexpr uint64_t kVideoStorePs = 222000;     // one byte stored to VGA memory

struct ClockState {
  uint64_t now_ns = 0;
  uint64_t next_event_ns = UINT64_MAX;  // the earliest scheduled device event
  uint64_t port_access_ns = kPortAccessNs;
  uint64_t video_store_ps = kVideoStorePs;
};

extern ClockState g_clock;

// Sets the machine speed in percent of the default; costs shrink as the speed grows.
void SetMachineSpeedPercent(uint32_t percent);

// Runs every device event up to `target_ns`, then sets the clock there.
void AdvanceClockTo(uint64_t target_ns);
inline void SpendNs(uint64_t ns) { AdvanceClockTo(g_clock.now_ns + ns); }

// Sleeps the CPU (as HLT does) until the next device event has run.
void IdleUntilNextEvent();

// Recomputes g_clock.next_event_ns from the devices; call after scheduling anything.
void RescheduleEvents();
