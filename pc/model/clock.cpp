// The emulated clock and the dispatch of device events in time order.
#include "pc/model/clock.h"

#include "pc/model/machine.h"

ClockState g_clock;

void SetMachineSpeedPercent(uint32_t percent) {
  if (percent == 0) percent = 1;
  g_clock.port_access_ns = kPortAccessNs * 100 / percent;
  g_clock.video_store_ps = kVideoStorePs * 100 / percent;
}

void AdvanceClockTo(uint64_t target_ns) {
  while (g_clock.next_event_ns <= target_ns) {
    if (g_clock.next_event_ns > g_clock.now_ns) g_clock.now_ns = g_clock.next_event_ns;
    RunDueMachineEvents();
    RescheduleEvents();
  }
  if (target_ns > g_clock.now_ns) g_clock.now_ns = target_ns;
}

void IdleUntilNextEvent() {
  RescheduleEvents();
  if (g_clock.next_event_ns == UINT64_MAX) return;
  AdvanceClockTo(g_clock.next_event_ns);
}

void RescheduleEvents() { g_clock.next_event_ns = NextMachineEventNs(); }
