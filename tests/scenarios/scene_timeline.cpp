/*
 * Runs the intro once without keys, on first use, and builds the timeline from that run's port
 * reads.
 */
#include "tests/scenarios/scene_timeline.h"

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
