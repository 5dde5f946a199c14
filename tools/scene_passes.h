// The intro's scene passes and white flashes as a display shows them, measured on the
// emulated PC the way dosbox_speed (cost_table/) measures INTRO.EXE in DOSBox: a refresh
// belongs to a flash while DAC entry 0 is white, and a pass runs from the end of one flash to
// the start of the next (its 201 frames). Edges lie midway between two refreshes.
#pragma once

#include <vector>

#include "pc/model/emulated_pc.h"

struct ScenePass {
  bool title;      // the scene after the flash
  double flash_s;  // the flash before the pass: the scene's composition
  int flash_refreshes;
  double pass_s;  // the pass's 201 frames
};

// Runs the intro from power-on until `passes` passes that follow a flash are complete.
std::vector<ScenePass> MeasureScenePasses(const MachineConfig& config, int passes);
