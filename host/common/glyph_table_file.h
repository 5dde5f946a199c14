// Reading an 8x16 glyph table from a file (--rom-font, the font sheet tool).
#pragma once

#include <string>

#include "pc/glyph_art.h"

// The file must hold exactly the 4096 bytes of one table; false with the reason (what could
// not be read, or how many bytes the file holds) in `error`.
bool ReadGlyphTableFile(const std::string& path, GlyphTable& table, std::string& error);
