// The adapter's own ROM fonts: 8x16 glyphs drawn in rom_font_art.inc, and the 8x8 glyphs of
// the 200-line graphics modes drawn in rom_font_8x8_art.inc.
#include "pc/glyph_art.h"
#include "pc/model/machine.h"

extern const GlyphTable kBuiltInRomFont = GlyphTableFromArt(
#include "pc/model/rom_font_art.inc"
);

extern const GlyphTable8x8 kBuiltInRomFont8x8 = GlyphTable8x8FromArt(
#include "pc/model/rom_font_8x8_art.inc"
);
