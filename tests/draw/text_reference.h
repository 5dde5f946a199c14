// The picture DrawText promises, built host-side from the cell geometry: character k
// (from 0) fills columns x + 8 * scaleX * k + 1 onwards and rows y + 1 onwards, each ink bit
// a block of scaleX x scaleY pixels. Offsets are 16-bit; those at 64000 or above are dropped.
#pragma once

#include <cstdint>
#include <vector>

inline void DrawTextReference(std::vector<uint8_t>& surface, const uint8_t* glyphs, int x, int y, uint8_t color,
                              int scale_x, int scale_y, const std::vector<uint8_t>& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    for (int row = 0; row < 16; ++row) {
      const uint8_t bits = glyphs[text[k] * 16 + row];
      for (int column = 0; column < 8; ++column) {
        if ((bits & (0x80 >> column)) == 0) continue;
        for (int i = 1; i <= scale_y; ++i) {
          for (int j = 1; j <= scale_x; ++j) {
            const int px = x + 8 * scale_x * static_cast<int>(k) + scale_x * column + j;
            const int py = y + scale_y * row + i;
            const uint16_t offset = static_cast<uint16_t>(py * 320 + px);
            if (offset < 64000) surface[offset] = color;
          }
        }
      }
    }
  }
}
