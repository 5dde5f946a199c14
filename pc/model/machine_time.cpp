// The machine's time: settling the clock and dispatching the device events it schedules.
#include "pc/model/machine_time.h"

#include "pc/model/keyboard.h"
#include "pc/model/vga.h"

namespace {

bool Due(EventSource source, uint64_t now_ns) {
  return g_core.clock.event_ns[static_cast<int>(source)] <= now_ns;
}

// The events due now, the keyboard's first: a refresh shows the keys delivered before it.
void RunDueEvents() {
  const uint64_t now = g_core.clock.now_ns;
  RunDueKeyboardEvents(now);
  if (Due(EventSource::kRefresh, now)) {
    const Frame& frame = VgaRefresh();
    if (g_machine.host != nullptr) g_machine.host->OnRefresh(frame);
    RunDueKeyboardEvents(g_core.clock.now_ns);  // keys the host gave at this refresh
  }
  if (Due(EventSource::kTimeLimit, now)) throw ProgramStopped{RunEnd::kTimeLimit, 0};
}

}  // namespace

void Settle() {
  if (ClockPendingCycles(g_core.clock) == 0) return;
  const uint64_t ns = ClockTakePendingNs(g_core.clock);
  AdvanceClockTo(g_core.clock.now_ns + ns);
}

void AdvanceClockTo(uint64_t target_ns) {
  ClockState& clock = g_core.clock;
  Settle();
  while (clock.next_event_ns <= target_ns) {
    if (clock.next_event_ns > clock.now_ns) clock.now_ns = clock.next_event_ns;
    RunDueEvents();
    ClockUpdateCyclesToEvent(clock);
  }
  if (target_ns > clock.now_ns) clock.now_ns = target_ns;
  ClockUpdateCyclesToEvent(clock);
}

void Charge(VideoBusBytes bytes) {
  if (g_core.clock.video_store_ps == 0) return;
  const uint64_t ns = ClockTakeVideoBusNs(g_core.clock, bytes.count);
  Settle();
  AdvanceClockTo(g_core.clock.now_ns + ns);
}

void IdleUntilNextEvent() {
  Settle();
  ClockUpdateCyclesToEvent(g_core.clock);
  if (g_core.clock.next_event_ns == UINT64_MAX) return;
  AdvanceClockTo(g_core.clock.next_event_ns);
}

void SetMachineSpeed(uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent) {
  Settle();
  ClockSetSpeed(g_core.clock, cycles_per_ms, video_store_ps, percent);
}

void SetMachineSpeedPercent(uint32_t percent) {
  Settle();
  ClockSetSpeedPercent(g_core.clock, percent);
}

uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  Settle();
  return ClockStepsDoneBy(g_core.clock, time_ns, cycles, video_bytes);
}
