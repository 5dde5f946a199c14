// The emulated clock: the CPU's cycles turned into time, bus time, and the event schedule.
#include "pc/model/clock.h"

#include "pc/model/cost_table.h"

namespace {

using Wide = unsigned __int128;

// Far events (the time limit) are approached in steps of about a second, which keeps the
// products below in range.
constexpr uint64_t kLongestStepNs = uint64_t{1} << 30;
constexpr uint64_t kNoEventCycles = uint64_t{1} << 60;

}  // namespace

void ClockSchedule(ClockState& clock, EventSource source, uint64_t time_ns) {
  clock.event_ns[static_cast<int>(source)] = time_ns;
  uint64_t next = UINT64_MAX;
  for (const uint64_t event : clock.event_ns) {
    if (event < next) next = event;
  }
  clock.next_event_ns = next;
  ClockUpdateCyclesToEvent(clock);
}

// The allowance is the cycles that bring the clock from now_ns to the next event, less one:
// spending one more makes cycles_left negative.
void ClockUpdateCyclesToEvent(ClockState& clock) {
  const uint64_t pending = ClockPendingCycles(clock);
  uint64_t to_event = kNoEventCycles;
  if (clock.next_event_ns <= clock.now_ns) {
    to_event = 0;
  } else if (clock.next_event_ns != UINT64_MAX) {
    uint64_t span_ns = clock.next_event_ns - clock.now_ns;
    if (span_ns > kLongestStepNs) span_ns = kLongestStepNs;
    // The fewest cycles c with (c x 10^8 + remainder) / cycles_per_100ms >= span_ns. The
    // remainder is below cycles_per_100ms, so needed is positive; it fits 64 bits but for
    // rates far beyond any machine.
    uint64_t product;
    if (!__builtin_mul_overflow(span_ns, clock.cycles_per_100ms, &product) && product <= UINT64_MAX - kNsPer100Ms) {
      to_event = (product - clock.cycle_remainder + kNsPer100Ms - 1) / kNsPer100Ms;
    } else {
      const Wide needed = Wide{span_ns} * clock.cycles_per_100ms - clock.cycle_remainder;
      to_event = static_cast<uint64_t>((needed + kNsPer100Ms - 1) / kNsPer100Ms);
    }
  }
  clock.cycle_allowance = static_cast<int64_t>(to_event) - 1;
  clock.cycles_left = clock.cycle_allowance - static_cast<int64_t>(pending);
}

void ClockSetSpeed(ClockState& clock, uint32_t cycles_per_ms, uint32_t video_store_ps, uint32_t percent) {
  clock.cycles_per_ms = cycles_per_ms == 0 ? 1 : cycles_per_ms;
  clock.full_speed_video_store_ps = video_store_ps;
  ClockSetSpeedPercent(clock, percent);
}

void ClockSetSpeedPercent(ClockState& clock, uint32_t percent) {
  clock.speed_percent = percent == 0 ? 1 : percent;
  clock.cycles_per_100ms = uint64_t{clock.cycles_per_ms} * clock.speed_percent;
  clock.video_store_ps = uint64_t{clock.full_speed_video_store_ps} * 100 / clock.speed_percent;
  // DOSBox takes its IO delays in cycles of the setting, so a faster machine waits as long.
  clock.port_read_cycles = clock.cycles_per_ms / kPortReadDelayDivisor;
  clock.port_write_cycles = clock.cycles_per_ms / kPortWriteDelayDivisor;
  clock.cycle_remainder = 0;  // in units of the old rate: a fraction of a nanosecond
  ClockUpdateCyclesToEvent(clock);
}

uint64_t ClockTakePendingNs(ClockState& clock) {
  const uint64_t pending = ClockPendingCycles(clock);
  if (pending == 0) return 0;
  clock.cycles_left = clock.cycle_allowance;
  // Pending cycles stay below a second's worth, so the total fits 64 bits on any machine.
  uint64_t total;
  uint64_t ns;
  if (!__builtin_mul_overflow(pending, kNsPer100Ms, &total) &&
      !__builtin_add_overflow(total, clock.cycle_remainder, &total)) {
    ns = total / clock.cycles_per_100ms;
    clock.cycle_remainder = total % clock.cycles_per_100ms;
  } else {
    const Wide wide_total = Wide{pending} * kNsPer100Ms + clock.cycle_remainder;
    ns = static_cast<uint64_t>(wide_total / clock.cycles_per_100ms);
    clock.cycle_remainder = static_cast<uint64_t>(wide_total % clock.cycles_per_100ms);
  }
  return ns;
}

uint64_t ClockTakeVideoBusNs(ClockState& clock, uint64_t bytes) {
  const uint64_t ps = bytes * clock.video_store_ps + clock.video_remainder_ps;
  clock.video_remainder_ps = ps % 1000;
  return ps / 1000;
}

uint64_t ClockStepsDoneBy(const ClockState& clock, uint64_t time_ns, uint32_t cycles, uint32_t video_bytes) {
  if (time_ns <= clock.now_ns) return 0;
  uint64_t span_ns = time_ns - clock.now_ns;
  if (span_ns > kLongestStepNs) span_ns = kLongestStepNs;
  // In units of 1/(cycles_per_100ms x 1000) ns: a step, and the time left before time_ns.
  const Wide rate = clock.cycles_per_100ms;
  const Wide step = Wide{cycles} * kNsPer100Ms * 1000 + Wide{video_bytes} * clock.video_store_ps * rate;
  const Wide spent = Wide{clock.cycle_remainder} * 1000 + Wide{clock.video_remainder_ps} * rate;
  const Wide left = Wide{span_ns} * rate * 1000;
  if (step == 0) return UINT64_MAX;
  if (left <= spent) return 0;
  const Wide steps = (left - spent) / step;
  return steps > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(steps);
}
