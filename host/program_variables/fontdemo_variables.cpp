// The font demo's variables: the drawing module's glyph table pointer (its DemoFont is a
// constant).
#include "draw/draw.h"
#include "host/program_variables/program_variables.h"

void ResetFontDemoVariables() {
  FontSegment = 0;
  FontOffset = 0;
}
