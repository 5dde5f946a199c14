// DemoFont: the rows of the glyphs whose shape is fixed, the blanks, and the Latin letters
// drawn exactly like their Cyrillic look-alikes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fontdemo/fontdemo.h"
#include "tests/fontdemo/glyph_rows.h"

namespace {

Rows GlyphRows(int code) { return GlyphRows(DemoFont, code); }

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", code);
  return text;
}

constexpr int kBlankCodes[] = {0x00, 0x20, 0xFF};

TEST(DemoFontTest, GlyphsWithFixedRows) {
  struct Case {
    int code;
    Rows rows;
  };
  const Case cases[] = {
      {0x41, {0x00, 0x00, 0x00, 0x7C, 0x64, 0x64, 0xFE, 0xE2, 0xE2, 0xE2, 0xE2, 0xE2, 0x00, 0x00, 0x00, 0x00}},  // A
      {0x84, {0x00, 0x00, 0x00, 0x7E, 0x62, 0x62, 0x72, 0x72, 0x72, 0x72, 0x72, 0xFF, 0xE1, 0xE1, 0x00, 0x00}},  // Д
      {0xFE, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00}},  // ■
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // █
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.code));
    EXPECT_EQ(GlyphRows(c.code), c.rows);
  }
  for (const int code : kBlankCodes) {
    SCOPED_TRACE(Hex(code));
    EXPECT_EQ(GlyphRows(code), Rows{});
  }
}

TEST(DemoFontTest, LatinLookAlikesHaveTheRowsOfTheirCyrillicLetters) {
  struct Pair {
    int latin, cyrillic;
  };
  const Pair pairs[] = {
      {0x41, 0x80}, {0x42, 0x82}, {0x43, 0x91}, {0x45, 0x85}, {0x48, 0x8D}, {0x4B, 0x8A},  // A B C E H K
      {0x4D, 0x8C}, {0x4F, 0x8E}, {0x50, 0x90}, {0x54, 0x92}, {0x58, 0x95},                // M O P T X
      {0x61, 0xA0}, {0x63, 0xE1}, {0x65, 0xA5}, {0x6F, 0xAE}, {0x70, 0xE0}, {0x78, 0xE5},  // a c e o p x
      {0x79, 0xE3},                                                                        // y
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(Hex(p.latin) + " and " + Hex(p.cyrillic));
    EXPECT_EQ(GlyphRows(p.latin), GlyphRows(p.cyrillic));
  }
}

TEST(DemoFontTest, EveryGlyphButTheBlanksHasInk) {
  std::vector<std::string> blank;
  for (int code = 0; code < 256; ++code) {
    if (code == 0x00 || code == 0x20 || code == 0xFF) continue;
    if (GlyphRows(code) == Rows{}) blank.push_back(Hex(code));
  }
  EXPECT_EQ(blank, std::vector<std::string>{});
}

}  // namespace
