#include "bench/bench_machine.h"

#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"
#include "tests/support/program_variables.h"

void PrepareTitleFrame(SilentHost& host) {
  ResetProgramVariables();
  PowerOn(MachineConfig{}, &host);
  SetVideoMode(0x13);
  HeightMap = 0x2000;
  FrameBuffer = 0x3000;
  UseRomFont();
  BuildLightPath();
  ComposeTitleScene();
}
