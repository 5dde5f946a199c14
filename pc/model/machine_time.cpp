// The machine's time: settling the clock and dispatching the device events it schedules.
#include "pc/model/machine_time.h"

#include "pc/model/keyboard.h"
#include "pc/model/vga.h"

namespace {

bool Due(const ClockState& clock, EventSource source, uint64_t now_ns) {
  return clock.event_ns[static_cast<int>(source)] <= now_ns;
}

// The events due now, the keyboard's first: a refresh shows the keys delivered before it.
void RunDueEvents(Machine& machine, ClockState& clock) {
  const uint64_t now = clock.now_ns;
  RunDueKeyboardEvents(machine.keyboard, clock, now);
  if (Due(clock, EventSource::kRefresh, now)) {
    const Frame& frame = VgaRefresh(machine.vga, machine.memory, clock);
    if (machine.host != nullptr) machine.host->OnRefresh(frame);
    RunDueKeyboardEvents(machine.keyboard, clock, clock.now_ns);  // keys the host gave at this refresh
  }
  if (Due(clock, EventSource::kTimeLimit, now)) throw ProgramStopped{RunEnd::kTimeLimit, 0};
}

// Each verb on a machine and its clock (machine.clock), passed apart so that the one machine's
// forms below hand the core's clock over by its address: the compiler then specialises the
// clock's functions for it, as it did when the clock was part of the machine.
void AdvanceClockOn(Machine& machine, ClockState& clock, uint64_t target_ns);

void SettleOn(Machine& machine, ClockState& clock) {
  if (ClockPendingCycles(clock) == 0) return;
  const uint64_t ns = ClockTakePendingNs(clock);
  AdvanceClockOn(machine, clock, clock.now_ns + ns);
}

void AdvanceClockOn(Machine& machine, ClockState& clock, uint64_t target_ns) {
  SettleOn(machine, clock);
  while (clock.next_event_ns <= target_ns) {
    if (clock.next_event_ns > clock.now_ns) clock.now_ns = clock.next_event_ns;
    RunDueEvents(machine, clock);
    ClockUpdateCyclesToEvent(clock);
  }
  if (target_ns > clock.now_ns) clock.now_ns = target_ns;
  ClockUpdateCyclesToEvent(clock);
}

void ChargeOn(Machine& machine, ClockState& clock, VideoBusBytes bytes) {
  if (clock.video_store_ps == 0) return;
  const uint64_t ns = ClockTakeVideoBusNs(clock, bytes.count);
  SettleOn(machine, clock);
  AdvanceClockOn(machine, clock, clock.now_ns + ns);
}

void IdleUntilNextEventOn(Machine& machine, ClockState& clock) {
  SettleOn(machine, clock);
  ClockUpdateCyclesToEvent(clock);
  if (clock.next_event_ns == UINT64_MAX) return;
  AdvanceClockOn(machine, clock, clock.next_event_ns);
}

uint64_t StepsDoneByOn(Machine& machine, ClockState& clock, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  SettleOn(machine, clock);
  return ClockStepsDoneBy(clock, time_ns, cycles, video_bytes);
}

}  // namespace

void Settle(Machine& machine) { SettleOn(machine, machine.clock); }

void AdvanceClockTo(Machine& machine, uint64_t target_ns) { AdvanceClockOn(machine, machine.clock, target_ns); }

void Charge(Machine& machine, VideoBusBytes bytes) { ChargeOn(machine, machine.clock, bytes); }

void IdleUntilNextEvent(Machine& machine) { IdleUntilNextEventOn(machine, machine.clock); }

uint64_t StepsDoneBy(Machine& machine, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  return StepsDoneByOn(machine, machine.clock, time_ns, cycles, video_bytes);
}

// The one machine's time, for the platform calls and the hosts.

void Settle() { SettleOn(g_machine, g_core.clock); }

void AdvanceClockTo(uint64_t target_ns) { AdvanceClockOn(g_machine, g_core.clock, target_ns); }

void Charge(VideoBusBytes bytes) { ChargeOn(g_machine, g_core.clock, bytes); }

void IdleUntilNextEvent() { IdleUntilNextEventOn(g_machine, g_core.clock); }

uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  return StepsDoneByOn(g_machine, g_core.clock, time_ns, cycles, video_bytes);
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
