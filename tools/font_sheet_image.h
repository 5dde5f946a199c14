// Renders a glyph table of 256 glyphs (16 rows each, or 8) as an indexed font sheet image.
#pragma once

#include <cstdint>

#include "host/capture/png_file.h"

IndexedImage RenderFontSheet(const uint8_t* glyphs, int glyph_rows, int scale);
