// The emulated clock: the CPU's cycles turned into time, bus time, and the dispatch of device
// events in time order.
#include "pc/model/clock.h"

#include "pc/model/cycle_costs.h"
#include "pc/model/machine.h"

ClockState g_clock;

namespace {

using Wide = unsigned __int128;

// Far events (the time limit) are approached in steps of about a second, which keeps the
// products below in range.
constexpr uint64_t kLongestStepNs = uint64_t{1} << 30;
constexpr uint64_t kNoEventCycles = uint64_t{1} << 60;

uint64_t PendingCycles() { return static_cast<uint64_t>(g_clock.cycle_allowance - g_clock.cycles_left); }

// The allowance is the cycles that bring the clock from now_ns to the next event, less one:
// spending one more makes cycles_left negative.
void UpdateCyclesToEvent() {
  const uint64_t pending = PendingCycles();
  uint64_t to_event = kNoEventCycles;
  if (g_clock.next_event_ns <= g_clock.now_ns) {
    to_event = 0;
  } else if (g_clock.next_event_ns != UINT64_MAX) {
    uint64_t span_ns = g_clock.next_event_ns - g_clock.now_ns;
    if (span_ns > kLongestStepNs) span_ns = kLongestStepNs;
    // The fewest cycles c with (c x 10^8 + remainder) / cycles_per_100ms >= span_ns. The
    // remainder is below cycles_per_100ms, so needed is positive; it fits 64 bits but for
    // rates far beyond any machine.
    uint64_t product;
    if (!__builtin_mul_overflow(span_ns, g_clock.cycles_per_100ms, &product) && product <= UINT64_MAX - kNsPer100Ms) {
      to_event = (product - g_clock.cycle_remainder + kNsPer100Ms - 1) / kNsPer100Ms;
    } else {
      const Wide needed = Wide{span_ns} * g_clock.cycles_per_100ms - g_clock.cycle_remainder;
      to_event = static_cast<uint64_t>((needed + kNsPer100Ms - 1) / kNsPer100Ms);
    }
  }
  g_clock.cycle_allowance = static_cast<int64_t>(to_event) - 1;
  g_clock.cycles_left = g_clock.cycle_allowance - static_cast<int64_t>(pending);
}

}  // namespace

void SetMachineSpeed(uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent) {
  g_clock.cycles_per_ms = cycles_per_ms == 0 ? 1 : cycles_per_ms;
  g_clock.full_speed_video_store_ps = video_store_ps;
  SetMachineSpeedPercent(percent);
}

void SetMachineSpeedPercent(uint32_t percent) {
  SettleCycles();
  g_clock.speed_percent = percent == 0 ? 1 : percent;
  g_clock.cycles_per_100ms = uint64_t{g_clock.cycles_per_ms} * g_clock.speed_percent;
  g_clock.video_store_ps = uint64_t{g_clock.full_speed_video_store_ps} * 100 / g_clock.speed_percent;
  // DOSBox takes its IO delays in cycles of the setting, so a faster machine waits as long.
  g_clock.port_read_cycles = g_clock.cycles_per_ms / kPortReadDelayDivisor;
  g_clock.port_write_cycles = g_clock.cycles_per_ms / kPortWriteDelayDivisor;
  g_clock.cycle_remainder = 0;  // in units of the old rate: a fraction of a nanosecond
  UpdateCyclesToEvent();
}

void SettleCycles() {
  const uint64_t pending = PendingCycles();
  if (pending == 0) return;
  g_clock.cycles_left = g_clock.cycle_allowance;
  // Pending cycles stay below a second's worth, so the total fits 64 bits on any machine.
  uint64_t total;
  uint64_t ns;
  if (!__builtin_mul_overflow(pending, kNsPer100Ms, &total) &&
      !__builtin_add_overflow(total, g_clock.cycle_remainder, &total)) {
    ns = total / g_clock.cycles_per_100ms;
    g_clock.cycle_remainder = total % g_clock.cycles_per_100ms;
  } else {
    const Wide wide_total = Wide{pending} * kNsPer100Ms + g_clock.cycle_remainder;
    ns = static_cast<uint64_t>(wide_total / g_clock.cycles_per_100ms);
    g_clock.cycle_remainder = static_cast<uint64_t>(wide_total % g_clock.cycles_per_100ms);
  }
  AdvanceClockTo(g_clock.now_ns + ns);
}

void AdvanceClockTo(uint64_t target_ns) {
  SettleCycles();
  while (g_clock.next_event_ns <= target_ns) {
    if (g_clock.next_event_ns > g_clock.now_ns) g_clock.now_ns = g_clock.next_event_ns;
    RunDueMachineEvents();
    RescheduleEvents();
  }
  if (target_ns > g_clock.now_ns) g_clock.now_ns = target_ns;
  UpdateCyclesToEvent();
}

void SpendNs(uint64_t ns) {
  SettleCycles();
  AdvanceClockTo(g_clock.now_ns + ns);
}

void SpendVideoBus(uint64_t bytes) {
  if (g_clock.video_store_ps == 0) return;
  const uint64_t ps = bytes * g_clock.video_store_ps + g_clock.video_remainder_ps;
  g_clock.video_remainder_ps = ps % 1000;
  SpendNs(ps / 1000);
}

uint64_t StepsDoneBy(uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  SettleCycles();
  if (time_ns <= g_clock.now_ns) return 0;
  uint64_t span_ns = time_ns - g_clock.now_ns;
  if (span_ns > kLongestStepNs) span_ns = kLongestStepNs;
  // In units of 1/(cycles_per_100ms x 1000) ns: a step, and the time left before time_ns.
  const Wide rate = g_clock.cycles_per_100ms;
  const Wide step = Wide{cycles} * kNsPer100Ms * 1000 + Wide{video_bytes} * g_clock.video_store_ps * rate;
  const Wide spent = Wide{g_clock.cycle_remainder} * 1000 + Wide{g_clock.video_remainder_ps} * rate;
  const Wide left = Wide{span_ns} * rate * 1000;
  if (step == 0) return UINT64_MAX;
  if (left <= spent) return 0;
  const Wide steps = (left - spent) / step;
  return steps > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(steps);
}

void IdleUntilNextEvent() {
  SettleCycles();
  RescheduleEvents();
  if (g_clock.next_event_ns == UINT64_MAX) return;
  AdvanceClockTo(g_clock.next_event_ns);
}

void RescheduleEvents() {
  g_clock.next_event_ns = NextMachineEventNs();
  UpdateCyclesToEvent();
}
