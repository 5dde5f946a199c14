// Renders a 4096-byte 8x16 glyph table as an indexed font sheet image.
#pragma once

#include <cstdint>

#include "host/capture/png_file.h"

IndexedImage RenderFontSheet(const uint8_t (&glyphs)[4096], int scale);
