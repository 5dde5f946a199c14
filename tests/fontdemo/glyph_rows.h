// Test support: the 16 rows of one glyph of a table, as a value that compares and sorts.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "pc/glyph_art.h"

using Rows = std::array<uint8_t, 16>;

inline Rows GlyphRows(const GlyphTable& table, int code) {
  Rows rows;
  std::memcpy(rows.data(), &table.bytes[code * 16], 16);
  return rows;
}
