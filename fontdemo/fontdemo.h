// The font demo: four lines of scaled text with the ROM font and with DemoFont.
#pragma once

#include "pc/glyph_art.h"

// The program's own glyph table, with Cyrillic letters at their code page 866 positions.
extern const GlyphTable DemoFont;

void FontDemoMain();
