// Scaled bitmap-font text through a replaceable 8x16 glyph table.
#include "draw/draw.h"
#include "draw/draw_costs.h"

uint16_t FontSegment;
uint16_t FontOffset;

void UseRomFont() { BiosGetRomFont8x16(FontSegment, FontOffset); }

// Stores go row by row across the whole string: glyph row 0 of every character first.
// Pixels go through PutPixel, whose offsets outside the surface are dropped.
void DrawText(int16_t x, int16_t y, uint8_t color, uint8_t scaleX, uint8_t scaleY, Text text, Surface surface) {
  PC_ROUTINE_COST(PeekByte, kDrawTextGlyphRead);
  for (uint16_t q = 0; q <= 15; ++q) {
    for (uint16_t k = 1; k <= text.length; ++k) {
      const uint8_t code = text.bytes[k - 1];
      for (uint16_t s = 0; s <= 7; ++s) {
        const uint16_t glyph_offset = static_cast<uint16_t>(FontOffset + code * 16 + q);
        const uint8_t glyph_row = PeekByte(FontSegment, glyph_offset);
        if ((glyph_row & (0x80 >> s)) == 0) continue;
        for (uint16_t i = 1; i <= scaleY; ++i) {
          for (uint16_t j = 1; j <= scaleX; ++j) {
            const uint16_t column = static_cast<uint16_t>(x + 8 * scaleX * (k - 1) + scaleX * s + j);
            const uint16_t row = static_cast<uint16_t>(y + scaleY * q + i);
            PutPixel(static_cast<int16_t>(column), static_cast<int16_t>(row), color, surface);
          }
        }
      }
    }
  }
}
