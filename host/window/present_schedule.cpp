// The choice of the refresh a display frame shows, from the two clocks alone.
#include "host/window/present_schedule.h"

#include <algorithm>
#include <cmath>

namespace {

// How much of the gap between a display frame as foreseen and as seen is taken up at each
// present: into the phase, and into the period.
constexpr double kPhaseGain = 1.0 / 8;
constexpr double kPeriodGain = 1.0 / 64;
// The period found stays this close to the one the display reported.
constexpr double kPeriodRange = 0.1;

int64_t Signed(uint64_t a, uint64_t b) { return static_cast<int64_t>(a - b); }

}  // namespace

PresentSchedule::PresentSchedule(double display_hz, uint64_t vblank_ns)
    : period_ns_(1e9 / (display_hz > 0 ? display_hz : kAssumedDisplayHz)),
      reported_period_ns_(period_ns_),
      vblank_ns_(vblank_ns) {}

std::optional<uint64_t> PresentSchedule::DisplayFrameFor(uint64_t due_ns, uint64_t next_due_ns) const {
  const double frames = std::ceil(static_cast<double>(Signed(due_ns, vblank_ns_)) / period_ns_);
  const uint64_t frame_ns = vblank_ns_ + static_cast<uint64_t>(std::llround(frames * period_ns_));
  // Rounding may land a nanosecond early; the frame is the one at or after the due time.
  const uint64_t shown_ns = Signed(frame_ns, due_ns) < 0 ? due_ns : frame_ns;
  if (Signed(shown_ns, next_due_ns) >= 0) return std::nullopt;
  return shown_ns;
}

uint64_t PresentSchedule::PresentStartNs(uint64_t frame_ns) const {
  return frame_ns - static_cast<uint64_t>(period_ns_ / 4);
}

void PresentSchedule::Observe(uint64_t returned_ns) {
  const double frames = std::round(static_cast<double>(Signed(returned_ns, vblank_ns_)) / period_ns_);
  const uint64_t foreseen_ns = vblank_ns_ + static_cast<uint64_t>(std::llround(frames * period_ns_));
  const double late_ns = static_cast<double>(Signed(returned_ns, foreseen_ns));
  vblank_ns_ = foreseen_ns + static_cast<uint64_t>(std::llround(late_ns * kPhaseGain));
  if (frames >= 1) period_ns_ += late_ns * kPeriodGain / frames;
  period_ns_ =
      std::clamp(period_ns_, reported_period_ns_ * (1 - kPeriodRange), reported_period_ns_ * (1 + kPeriodRange));
}
