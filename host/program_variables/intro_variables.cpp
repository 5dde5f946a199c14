// The intro's module variables and those of the modules it links, listed once.
#include <cstring>

#include "draw/draw.h"
#include "host/program_variables/program_variables.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"

void ResetIntroVariables() {
  FontSegment = 0;
  FontOffset = 0;
  std::memset(SavedPalette, 0, sizeof SavedPalette);
  HeightMap = 0;
  FrameBuffer = 0;
  FadeInFlag = 0;
  std::memset(LightPathX, 0, sizeof LightPathX);
  std::memset(LightPathY, 0, sizeof LightPathY);
  LightX = 0;
  LightY = 0;
  PathIndex = 0;
  FrameCounter = 0;
  RandomSeed = 0;
  // The intro's per-entry fade scratch (palette index and components) is written before
  // every read, so it needs no reset.
}
