/*
 * Readies a benchmark's first frame: power comes first, since the scene is composed on its
 * surfaces.
 */
#include "bench/bench_machine.h"

#include "host/program_variables/scene_machine.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"

void PrepareTitleFrame(SilentHost& host) {
  PowerOnForScenes(MachineConfig{}, &host);
  BuildLightPath();
  ComposeTitleScene();
}
