// The font demo's main sequence.
#include "fontdemo/fontdemo.h"

#include "draw/draw.h"

void FontDemoMain() {
  SetVideoMode(0x13);
  UseRomFont();
  DrawText(1, 1, 15, 1, 1, Text("Standart String"), Screen);
  DrawText(1, 15, 14, 2, 2, Text("Little Bigger =) "), Screen);
  // The glyph table pointer is assigned directly: no drawing routine is involved.
  ConstantAddress(&DemoFont, sizeof DemoFont, FontSegment, FontOffset);
  // "Дpyгим фонтом" in code page 866; its p and y are the Latin letters, drawn like р and у.
  DrawText(1, 40, 13, 1, 1, Text("\x84\x70\x79\xA3\xA8\xAC\x20\xE4\xAE\xAD\xE2\xAE\xAC"), Screen);
  DrawText(1, 55, 9, 2, 2, Text("A little bigger =)"), Screen);
  ReadKey();
  SetVideoMode(0x03);
  ExitProgram(0);
}
