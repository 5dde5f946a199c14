// The adapter's built-in 8x16 ROM font: blanks where the code page has them, a distinct
// visible glyph for every printable ASCII character, and the copy the video BIOS hands out.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pc/model/machine.h"
#include "pc/pc.h"
#include "tests/fontdemo/glyph_rows.h"
#include "tests/support/test_machine.h"

namespace {

Rows RomGlyph(int code) { return GlyphRows(kBuiltInRomFont, code); }

TEST(RomFontTest, CodesZeroSpaceAndFFAreBlank) {
  for (const int code : {0x00, 0x20, 0xFF}) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(RomGlyph(code), Rows{});
  }
}

TEST(RomFontTest, PrintableAsciiGlyphsHaveInkAndDifferFromEachOther) {
  std::map<Rows, char> seen;
  for (int code = 0x21; code <= 0x7E; ++code) {
    const char character = static_cast<char>(code);
    SCOPED_TRACE(std::string("character ") + character);
    EXPECT_NE(RomGlyph(code), Rows{});
    const auto [where, inserted] = seen.insert({RomGlyph(code), character});
    EXPECT_TRUE(inserted) << "same rows as " << where->second;
  }
}

TEST(RomFontTest, TheVideoBiosHandsOutTheBuiltInFont) {
  PowerOnForTest();
  uint16_t segment = 0, offset = 0;
  BiosGetRomFont8x16(segment, offset);
  std::vector<uint8_t> rom(4096);
  for (int i = 0; i < 4096; ++i) rom[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
  EXPECT_EQ(rom, std::vector<uint8_t>(kBuiltInRomFont.bytes, kBuiltInRomFont.bytes + 4096));
}

}  // namespace
