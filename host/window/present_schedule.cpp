// The choice of the refresh a display frame shows, from the two clocks alone.
#include "host/window/present_schedule.h"

#include <cmath>

PresentSchedule::PresentSchedule(double display_hz, uint64_t vblank_ns)
    : period_ns_(1e9 / (display_hz > 0 ? display_hz : kAssumedDisplayHz)), vblank_ns_(vblank_ns) {}

std::optional<uint64_t> PresentSchedule::DisplayFrameFor(uint64_t due_ns, uint64_t next_due_ns) const {
  const double offset = static_cast<double>(static_cast<int64_t>(due_ns - vblank_ns_));
  const double frames = std::ceil(offset / period_ns_);
  const uint64_t frame_ns = vblank_ns_ + static_cast<uint64_t>(static_cast<int64_t>(std::llround(frames * period_ns_)));
  // Rounding may land a nanosecond early; the frame is the one at or after the due time.
  const uint64_t shown_ns = frame_ns < due_ns ? due_ns : frame_ns;
  if (shown_ns >= next_due_ns) return std::nullopt;
  return shown_ns;
}

void PresentSchedule::Observe(uint64_t vblank_ns) { vblank_ns_ = vblank_ns; }
