// The adapter's own 8x16 ROM font, drawn in rom_font_art.inc.
#include "pc/glyph_art.h"
#include "pc/model/machine.h"

extern const GlyphTable kBuiltInRomFont = GlyphTableFromArt(
#include "pc/model/rom_font_art.inc"
);
