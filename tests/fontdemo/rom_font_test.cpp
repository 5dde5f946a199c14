// The adapter's built-in ROM fonts (8x16, and 8x8 for the 200-line graphics modes): blanks
// where the code page has them, a distinct visible glyph for every printable ASCII
// character, and the copies the video BIOS hands out through function 1130h.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

// Checks the two built-in font tables directly, then the same bytes as the machine's memory shows
// them. The glyph tests cut a table into one slice of rows for each character code, so the same
// loops serve both heights. The last test powers the machine on, asks for a font's segment and
// offset by selector, and compares what it peeks there with the table.
struct RomFont {
  const char* name;
  const uint8_t* bytes;
  int rows;
};

const RomFont kRomFonts[] = {
    {"8x16", kBuiltInRomFont.bytes, 16},
    {"8x8", kBuiltInRomFont8x8.bytes, 8},
};

// Glyphs lie one after another, a byte a row: code 41h of the 8x16 font is bytes 1040 to 1055. No
// length is kept, so the code must stay within 0 to 255.
std::vector<uint8_t> Glyph(const RomFont& font, int code) {
  return std::vector<uint8_t>(font.bytes + code * font.rows, font.bytes + (code + 1) * font.rows);
}

TEST(RomFontTest, CodesZeroSpaceAndFFAreBlank) {
  for (const RomFont& font : kRomFonts) {
    for (const int code : {0x00, 0x20, 0xFF}) {
      SCOPED_TRACE(std::string(font.name) + " code " + std::to_string(code));
      EXPECT_EQ(Glyph(font, code), std::vector<uint8_t>(font.rows, 0));
    }
  }
}

TEST(RomFontTest, PrintableAsciiGlyphsHaveInkAndDifferFromEachOther) {
  for (const RomFont& font : kRomFonts) {
    std::map<std::vector<uint8_t>, char> seen;
    for (int code = 0x21; code <= 0x7E; ++code) {
      const char character = static_cast<char>(code);
      SCOPED_TRACE(std::string(font.name) + " character " + character);
      EXPECT_NE(Glyph(font, code), std::vector<uint8_t>(font.rows, 0));
      // The rows are the key, so a second glyph with the same rows is not inserted and where
      // points to the earlier character.
      const auto [where, inserted] = seen.insert({Glyph(font, code), character});
      EXPECT_TRUE(inserted) << "same rows as " << where->second;
    }
  }
}

struct FontService {
  const char* name;
  uint8_t selector;  // BH
  const uint8_t* expected;
  int bytes;
};

// 128 glyphs of 8 rows take 1024 bytes, which is why the upper half starts there.
const FontService kFontServices[] = {
    {"03h: 8x8 glyphs 00h-7Fh", 0x03, kBuiltInRomFont8x8.bytes, 1024},
    {"04h: 8x8 glyphs 80h-FFh", 0x04, kBuiltInRomFont8x8.bytes + 1024, 1024},
    {"06h: 8x16 glyphs", 0x06, kBuiltInRomFont.bytes, 4096},
};

TEST(RomFontTest, Function1130hNamesEachFontInTheVideoBiosRom) {
  PowerOnForTest();
  for (const FontService& service : kFontServices) {
    SCOPED_TRACE(service.name);
    uint16_t segment = 0, offset = 0;
    ASSERT_TRUE(VideoBiosFontAddress(service.selector, segment, offset));
    EXPECT_EQ(segment, 0xC000);
    // Stops before the peeks; within this bound the 16-bit offset below cannot wrap.
    ASSERT_LE(offset + service.bytes, 0x8000) << "inside the 32 KiB ROM";
    std::vector<uint8_t> rom(service.bytes);
    for (int i = 0; i < service.bytes; ++i) rom[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
    EXPECT_EQ(rom, std::vector<uint8_t>(service.expected, service.expected + service.bytes));
  }
  // The programs' call is the 06h service.
  uint16_t segment = 0, offset = 0, program_segment = 0, program_offset = 0;
  ASSERT_TRUE(VideoBiosFontAddress(0x06, segment, offset));
  BiosGetRomFont8x16(program_segment, program_offset);
  EXPECT_EQ(program_segment, segment);
  EXPECT_EQ(program_offset, offset);
  for (const uint8_t unknown : {0x00, 0x02, 0x05, 0x07}) {
    EXPECT_FALSE(VideoBiosFontAddress(unknown, segment, offset)) << "selector " << int{unknown};
  }
}

}  // namespace
