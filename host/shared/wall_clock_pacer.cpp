// The pacing of the window and the web page: emulated refreshes at the wall clock's speed.
#include "host/shared/wall_clock_pacer.h"

void WallClockPacer::Anchor(uint64_t emulated_ns, uint64_t wall_ns) {
  anchor_emulated_ns_ = emulated_ns;
  anchor_wall_ns_ = wall_ns;
}

uint64_t WallClockPacer::DueWallNs(uint64_t emulated_ns) const {
  if (emulated_ns < anchor_emulated_ns_) return anchor_wall_ns_;
  return anchor_wall_ns_ + (emulated_ns - anchor_emulated_ns_);
}

uint64_t WallClockPacer::WaitNs(uint64_t emulated_ns, uint64_t wall_ns) {
  if (emulated_ns < anchor_emulated_ns_) {  // a clock that went back: start over here
    Anchor(emulated_ns, wall_ns);
    return 0;
  }
  const uint64_t due_wall_ns = anchor_wall_ns_ + (emulated_ns - anchor_emulated_ns_);
  if (due_wall_ns > wall_ns) return due_wall_ns - wall_ns;
  if (wall_ns - due_wall_ns > kMaxPacingDebtNs) Anchor(emulated_ns, wall_ns);
  return 0;
}
