// The font demo's variables: the drawing module's glyph table pointer (its DemoFont is a
// constant).
#include "draw/draw.h"
#include "host/program_variables/program_variables.h"

const std::vector<ProgramVariable>& FontDemoVariables() {
  static const std::vector<ProgramVariable> variables{PROGRAM_VARIABLE(FontSegment), PROGRAM_VARIABLE(FontOffset)};
  return variables;
}

void ResetFontDemoVariables() {
  for (const ProgramVariable& variable : FontDemoVariables()) {
    if (variable.reset != nullptr) variable.reset();
  }
}
