// The emulated PC as a scene composition finds it, for tests, tools and benchmarks that run
// the intro's routines outside its program.
#pragma once

#include "pc/model/emulated_pc.h"

// Powers on with `config` and `host` in mode 13h, with the programs' variables as at start,
// HeightMap at segment 2000h, FrameBuffer at 3000h and the ROM font in use.
void PowerOnForScenes(const MachineConfig& config, MachineHost* host);
