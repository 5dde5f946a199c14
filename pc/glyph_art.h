// Glyph tables drawn as text art, turned into the BIOS font layout at compile time: 8x16
// glyphs (GlyphTable) or the 8x8 glyphs of the 200-line graphics modes (GlyphTable8x8).
//
// Layout: 256 glyphs x H rows (H = 16 or 8), one byte per row, bit 7 the leftmost pixel;
// glyph c row r is byte c * H + r. The art is a sequence of blocks, one per code, in
// ascending order from 00 to FF:
//
//   41 A                  <- header: the code as two hex digits, then a free-form name
//   ........              <- H rows of exactly 8 characters: '#' ink, '.' clear
//   ...
//
// Blank lines between blocks are allowed. Any other deviation (a missing or repeated
// code, a short row, a stray character) stops the compilation.
#pragma once

#include <cstdint>

struct GlyphTable {
  uint8_t bytes[4096];
};

struct GlyphTable8x8 {
  uint8_t bytes[2048];
};

namespace glyph_art {

// Reaching one of these during constant evaluation makes the compiler reject the art.
void ErrorBadHeader();
void ErrorCodeOutOfOrder();
void ErrorBadRow();
void ErrorMissingGlyphs();

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr const char* SkipBlankLines(const char* p) {
  for (;;) {
    const char* q = p;
    while (*q == ' ' || *q == '\t' || *q == '\r') ++q;
    if (*q == '\n') {
      p = q + 1;
      continue;
    }
    return *q == '\0' ? q : p;
  }
}

constexpr const char* SkipLine(const char* p) {
  while (*p != '\0' && *p != '\n') ++p;
  return *p == '\n' ? p + 1 : p;
}

// Reads 256 glyphs of kRows rows from the art into bytes.
template <int kRows>
constexpr void ReadArt(const char* art, uint8_t (&bytes)[256 * kRows]) {
  const char* p = art;
  for (int code = 0; code < 256; ++code) {
    p = SkipBlankLines(p);
    if (*p == '\0') ErrorMissingGlyphs();
    const int high = HexDigit(p[0]);
    const int low = high < 0 ? -1 : HexDigit(p[1]);
    if (low < 0 || (p[2] != ' ' && p[2] != '\n' && p[2] != '\r')) ErrorBadHeader();
    if (high * 16 + low != code) ErrorCodeOutOfOrder();
    p = SkipLine(p);
    for (int row = 0; row < kRows; ++row) {
      uint8_t bits = 0;
      for (int column = 0; column < 8; ++column) {
        const char c = p[column];
        if (c == '#') {
          bits = static_cast<uint8_t>(bits | (0x80 >> column));
        } else if (c != '.') {
          ErrorBadRow();
        }
      }
      if (p[8] != '\n' && !(p[8] == '\r' && p[9] == '\n')) ErrorBadRow();
      bytes[code * kRows + row] = bits;
      p = SkipLine(p);
    }
  }
  p = SkipBlankLines(p);
  if (*p != '\0') ErrorBadHeader();
}

}  // namespace glyph_art

constexpr GlyphTable GlyphTableFromArt(const char* art) {
  GlyphTable table{};
  glyph_art::ReadArt<16>(art, table.bytes);
  return table;
}

constexpr GlyphTable8x8 GlyphTable8x8FromArt(const char* art) {
  GlyphTable8x8 table{};
  glyph_art::ReadArt<8>(art, table.bytes);
  return table;
}
