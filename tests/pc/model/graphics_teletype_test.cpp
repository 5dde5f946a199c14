// The video BIOS teletype in mode 13h: 8x8 glyphs from the ROM font in 40 x 25 cells, the
// control bytes, the wrap at column 40 and the scroll of the whole screen at the bottom.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/memory.h"
#include "pc/model/video_bios.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

// What the screen held before the bytes were written: every pixel different from its
// neighbours and from the rows eight above and below, and never 0.
uint8_t Backdrop(int x, int y) { return static_cast<uint8_t>(1 + (x * 3 + y * 29) % 251); }

struct Cell {
  int row, column;
  uint8_t character;
};

struct TeletypeCase {
  const char* name;
  int start_row, start_column;
  std::string bytes;
  uint8_t colour;
  int end_row, end_column;
  std::vector<Cell> glyphs;  // where the glyphs stand afterwards, the screen scrolled or not
  int scrolled_rows;         // text rows the screen moved up: 0 or 1
};

const TeletypeCase kCases[] = {
    {"GlyphsAdvanceTheCursor", 3, 10, "AB", 0x07, 3, 12, {{3, 10, 'A'}, {3, 11, 'B'}}, 0},
    {"CarriageReturnGoesToColumnZero", 3, 10, "x\r", 0x0E, 3, 0, {{3, 10, 'x'}}, 0},
    {"LineFeedKeepsTheColumn", 3, 10, "x\n", 0x0E, 4, 11, {{3, 10, 'x'}}, 0},
    {"BackspaceMovesBackAndErasesNothing", 3, 10, "ab\b\b", 0x2C, 3, 10, {{3, 10, 'a'}, {3, 11, 'b'}}, 0},
    {"BackspaceStopsAtColumnZero", 3, 0, "\b", 0x07, 3, 0, {}, 0},
    {"BackspaceThenAGlyphOverwrites", 3, 10, "a\bZ", 0x07, 3, 11, {{3, 10, 'Z'}}, 0},
    {"BellDrawsNothing", 3, 10, "\a", 0x07, 3, 10, {}, 0},
    {"ControlCodesElseAreGlyphs",
     0,
     0,
     std::string("\x01\x1B\xDB", 3),
     0x0F,
     0,
     3,
     {{0, 0, 0x01}, {0, 1, 0x1B}, {0, 2, 0xDB}},
     0},
    {"WrapsAtColumn40", 5, 39, "YZ", 0x07, 6, 1, {{5, 39, 'Y'}, {6, 0, 'Z'}}, 0},
    {"LineFeedOnTheLastRowScrolls", 24, 5, "M\n", 0x07, 24, 6, {{23, 5, 'M'}}, 1},
    {"WrapOnTheLastRowScrolls", 24, 38, "PQR", 0x07, 24, 1, {{23, 38, 'P'}, {23, 39, 'Q'}, {24, 0, 'R'}}, 1},
    {"CrLfAtTheBottomAsTheErrorLineEnds", 24, 0, "Hi.\r\n", 0x07, 24, 0, {{23, 0, 'H'}, {23, 1, 'i'}, {23, 2, '.'}}, 1},
};

void PrintTo(const TeletypeCase& c, std::ostream* out) { *out << c.name; }

class GraphicsTeletypeTest : public testing::TestWithParam<TeletypeCase> {};

TEST_P(GraphicsTeletypeTest, DrawsMovesAndScrollsAsAVgaBiosDoes) {
  const TeletypeCase& c = GetParam();
  PowerOnForTest();
  BiosSetVideoMode(0x13);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) PokeByte(0xA000, static_cast<uint16_t>(y * kWidth + x), Backdrop(x, y));
  }
  VideoBiosSetCursor(static_cast<uint8_t>(c.start_row), static_cast<uint8_t>(c.start_column));
  for (const char byte : c.bytes) VideoBiosTeletype(static_cast<uint8_t>(byte), c.colour);

  EXPECT_EQ(g_machine.video_bios.cursor_row, c.end_row);
  EXPECT_EQ(g_machine.video_bios.cursor_column, c.end_column);

  // Glyph cells show the 8x8 ROM glyph in the colour over background 0; everything else is
  // the backdrop moved up by the scroll, and background 0 where the scroll brought in rows.
  std::vector<int> expected(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const int from = y + 8 * c.scrolled_rows;
    for (int x = 0; x < kWidth; ++x) expected[y * kWidth + x] = from < kHeight ? Backdrop(x, from) : 0;
  }
  for (const Cell& cell : c.glyphs) {
    for (int y = 0; y < 8; ++y) {
      const uint8_t bits = kBuiltInRomFont8x8.bytes[cell.character * 8 + y];
      for (int x = 0; x < 8; ++x) {
        expected[(cell.row * 8 + y) * kWidth + cell.column * 8 + x] = (bits & (0x80 >> x)) != 0 ? c.colour : 0;
      }
    }
  }
  int wrong = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int shown = PeekByte(0xA000, static_cast<uint16_t>(i));
    if (shown != expected[i] && ++wrong <= 5) {
      ADD_FAILURE() << "pixel (" << i % kWidth << ", " << i / kWidth << ") is " << shown << " instead of "
                    << expected[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Mode13h, GraphicsTeletypeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TeletypeCase>& info) { return info.param.name; });

}  // namespace
