// The intro's module variables and those of the modules it links, listed once.
#include "draw/draw.h"
#include "host/program_variables/program_variables.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"

const std::vector<ProgramVariable>& IntroVariables() {
  static const std::vector<ProgramVariable> variables{
      PROGRAM_VARIABLE(FontSegment), PROGRAM_VARIABLE(FontOffset), PROGRAM_VARIABLE(SavedPalette),
      PROGRAM_VARIABLE(HeightMap), PROGRAM_VARIABLE(FrameBuffer), PROGRAM_VARIABLE(FadeInFlag),
      PROGRAM_VARIABLE(LightPathX), PROGRAM_VARIABLE(LightPathY), PROGRAM_VARIABLE(LightX), PROGRAM_VARIABLE(LightY),
      PROGRAM_VARIABLE(PathIndex), PROGRAM_VARIABLE(FrameCounter), PROGRAM_VARIABLE(RandomSeed),
      // The per-entry fade scratch (palette index and components) is written before every read.
      PROGRAM_SCRATCH(PaletteIndex), PROGRAM_SCRATCH(Red), PROGRAM_SCRATCH(Green), PROGRAM_SCRATCH(Blue)};
  return variables;
}

void ResetIntroVariables() {
  for (const ProgramVariable& variable : IntroVariables()) {
    if (variable.reset != nullptr) variable.reset();
  }
}
