/*
 * Turns one keyless run into the figures that key events are placed by. Frame lengths are
 * measured, as differences between logged reads; the short gaps are computed from the cost tables
 * instead. The run and its timeline are made on first use and then shared.
 */
#include "tests/support/scene_timeline.h"

#include <algorithm>

#include "intro/intro_costs.h"
#include "palette/palette_costs.h"
#include "pc/model/cost_table.h"

const std::vector<uint64_t>& SceneTimeline::FrameLengths() const {
  if (frame_lengths_.empty()) {
    // Frame 1 has no test before it, so there are 199 lengths, and the median is index 99 once
    // sorted.
    for (int frame = 2; frame <= 200; ++frame)
      frame_lengths_.push_back(FirstTitleTest(frame) - FirstTitleTest(frame - 1));
    std::sort(frame_lengths_.begin(), frame_lengths_.end());
  }
  return frame_lengths_;
}

uint64_t BackToBackReadsNs() {
  const uint64_t read_cycles = kEscapeHeldRead.cycles + kScenarioCyclesPerMs / kPortReadDelayDivisor;
  return read_cycles * kScenarioNsPerCycle;
}

uint64_t ReadsAroundTheFlashNs() {
  const uint64_t write_cycles = kSetColorWrite.cycles + kScenarioCyclesPerMs / kPortWriteDelayDivisor;
  return BackToBackReadsNs() + 4 * write_cycles * kScenarioNsPerCycle;
}

const IntroRun& ReferenceRun() {
  static const IntroRun run = [] {
    IntroRunRequest request;
    request.until_ns = kReferenceUntilNs;
    return RunIntro("reference", request);
  }();
  return run;
}

const SceneTimeline& Reference() {
  static const SceneTimeline timeline(ReferenceRun().reads);
  return timeline;
}
