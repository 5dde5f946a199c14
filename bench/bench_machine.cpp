/*
 * Powers on the machine for `host`, then builds the light path and composes the title scene.
 */
#include "bench/bench_machine.h"

#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"
#include "tests/support/scene_machine.h"

void PrepareTitleFrame(SilentHost& host) {
  PowerOnForScenes(MachineConfig{}, &host);
  BuildLightPath();
  ComposeTitleScene();
}
