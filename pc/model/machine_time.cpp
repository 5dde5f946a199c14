// The machine's time: settling the clock and dispatching the device events it schedules.
#include "pc/model/machine_time.h"

#include "pc/model/keyboard.h"
#include "pc/model/vga.h"

namespace {

bool Due(const ClockState& clock, EventSource source, uint64_t now_ns) {
  return clock.event_ns[static_cast<int>(source)] <= now_ns;
}

// The events due now, the keyboard's first: a refresh shows the keys delivered before it.
void RunDueEvents(Machine& machine) {
  ClockState& clock = machine.clock;
  const uint64_t now = clock.now_ns;
  RunDueKeyboardEvents(machine.keyboard, clock, now);
  if (Due(clock, EventSource::kRefresh, now)) {
    const Frame& frame = VgaRefresh(machine.vga, machine.memory, clock);
    if (machine.host != nullptr) machine.host->OnRefresh(frame);
    RunDueKeyboardEvents(machine.keyboard, clock, clock.now_ns);  // keys the host gave at this refresh
  }
  if (Due(clock, EventSource::kTimeLimit, now)) throw ProgramStopped{RunEnd::kTimeLimit, 0};
}

}  // namespace

void Settle(Machine& machine) {
  if (ClockPendingCycles(machine.clock) == 0) return;
  const uint64_t ns = ClockTakePendingNs(machine.clock);
  AdvanceClockTo(machine, machine.clock.now_ns + ns);
}

void AdvanceClockTo(Machine& machine, uint64_t target_ns) {
  ClockState& clock = machine.clock;
  Settle(machine);
  while (clock.next_event_ns <= target_ns) {
    if (clock.next_event_ns > clock.now_ns) clock.now_ns = clock.next_event_ns;
    RunDueEvents(machine);
    ClockUpdateCyclesToEvent(clock);
  }
  if (target_ns > clock.now_ns) clock.now_ns = target_ns;
  ClockUpdateCyclesToEvent(clock);
}

void Charge(Machine& machine, VideoBusBytes bytes) {
  if (machine.clock.video_store_ps == 0) return;
  const uint64_t ns = ClockTakeVideoBusNs(machine.clock, bytes.count);
  Settle(machine);
  AdvanceClockTo(machine, machine.clock.now_ns + ns);
}

void IdleUntilNextEvent(Machine& machine) {
  Settle(machine);
  ClockUpdateCyclesToEvent(machine.clock);
  if (machine.clock.next_event_ns == UINT64_MAX) return;
  AdvanceClockTo(machine, machine.clock.next_event_ns);
}

uint64_t StepsDoneBy(Machine& machine, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  Settle(machine);
  return ClockStepsDoneBy(machine.clock, time_ns, cycles, video_bytes);
}

// The one machine's time, for the platform calls and the hosts.

void Settle() { Settle(g_machine); }

void AdvanceClockTo(uint64_t target_ns) { AdvanceClockTo(g_machine, target_ns); }

void Charge(VideoBusBytes bytes) { Charge(g_machine, bytes); }

void IdleUntilNextEvent() { IdleUntilNextEvent(g_machine); }

uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  return StepsDoneBy(g_machine, time_ns, cycles, video_bytes);
}

void SetMachineSpeed(uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent) {
  Settle();
  ClockSetSpeed(g_core.clock, cycles_per_ms, video_store_ps, percent);
}

void SetMachineSpeedPercent(uint32_t percent) {
  Settle();
  ClockSetSpeedPercent(g_core.clock, percent);
}

bool ScheduleKeyEvent(const KeyEvent& event) { return ScheduleKeyEvent(g_machine.keyboard, g_core.clock, event); }
