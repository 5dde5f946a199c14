// Keeps emulated time in step with the wall clock.
#pragma once

#include <cstdint>

// When emulated time falls further behind than this, the debt is dropped, not raced off.
constexpr uint64_t kMaxPacingDebtNs = 100000000;

class WallClockPacer {
 public:
  // Emulated `emulated_ns` and the wall clock's `wall_ns` are the same moment.
  void Anchor(uint64_t emulated_ns, uint64_t wall_ns);
  // How long to wait before showing the refresh at `emulated_ns` when the wall clock reads
  // `wall_ns`; re-anchors there when the emulation has fallen too far behind.
  uint64_t WaitNs(uint64_t emulated_ns, uint64_t wall_ns);
  // The wall-clock time at which emulated `emulated_ns` is due (not before the anchor).
  uint64_t DueWallNs(uint64_t emulated_ns) const;

 private:
  uint64_t anchor_emulated_ns_ = 0;
  uint64_t anchor_wall_ns_ = 0;
};
