// DemoFont, drawn in demo_font_art.inc: heavy, blocky strokes; Latin letters that look like
// Cyrillic ones share their rows, so mixed-script text reads as one alphabet.
#include "fontdemo/fontdemo.h"

extern const GlyphTable DemoFont = GlyphTableFromArt(
#include "fontdemo/demo_font_art.inc"
);
