// Which emulated refresh each display frame shows: the newest one complete by then, once.
// Wall-clock times in ns; no SDL here, so a fake display clock can drive it.
#pragma once

#include <cstdint>
#include <optional>

// The display's rate where the system reports none.
constexpr double kAssumedDisplayHz = 60.0;

class PresentSchedule {
 public:
  // A display at `display_hz` (kAssumedDisplayHz when 0 or less) with a frame at `vblank_ns`.
  PresentSchedule(double display_hz, uint64_t vblank_ns);

  // The refresh due on the wall clock at `due_ns` is complete and the next one is due at
  // `next_due_ns`: the first display frame at or after `due_ns`, when that frame comes
  // before the next refresh is due; otherwise nothing (that frame shows the next one).
  std::optional<uint64_t> DisplayFrameFor(uint64_t due_ns, uint64_t next_due_ns) const;

  // When to start presenting for the display frame at `frame_ns`: a quarter of a frame
  // before it, so that drawing is done when a vsync'd present starts to wait.
  uint64_t PresentStartNs(uint64_t frame_ns) const;

  // A present that waited for a display frame returned at `returned_ns`: the frames' phase
  // and period follow it, a little at a time, so that one late return moves them little.
  void Observe(uint64_t returned_ns);

  double period_ns() const { return period_ns_; }

 private:
  double period_ns_;
  double reported_period_ns_;
  uint64_t vblank_ns_;
};
