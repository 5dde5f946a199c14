// Reading an 8x16 glyph table from a file (--rom-font, the font sheet tool).
#pragma once

#include <string>

#include "pc/glyph_art.h"

// The file (a regular file or a pipe) must hold exactly the 4096 bytes of one table; false
// with the reason in `error`: what could not be read, how many bytes the file holds, or what
// kind of file it is (a device or a directory). Never reads more than 4097 bytes.
bool ReadGlyphTableFile(const std::string& path, GlyphTable& table, std::string& error);
