// DrawText and UseRomFont: cell placement, scaling, transparency, every code drawn from the
// current glyph table, the table read in place through FontSegment:FontOffset.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "pc/model/machine.h"
#include "tests/draw/text_reference.h"
#include "tests/support/surface_bytes.h"
#include "tests/support/test_machine.h"

namespace {

constexpr Surface kSurface = 0x2000;
constexpr uint16_t kFontSegment = 0x5000;
constexpr uint16_t kFontOffset = 0x0130;  // not at offset 0, so the offset must be used
constexpr uint8_t kInk = 0x2C;

// Codes with a known shape; every other code holds random rows.
constexpr uint8_t kTopLeftBit = 0x01;  // 80h in row 0, nothing else
constexpr uint8_t kFullBlock = 0x02;   // FFh in all 16 rows
constexpr uint8_t kCorners = 0x03;     // 80h in row 0, 01h in row 15

std::vector<uint8_t> MakeGlyphTable(uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> table(4096);
  for (uint8_t& b : table) b = static_cast<uint8_t>(generator());
  for (int r = 0; r < 16; ++r) {
    table[kTopLeftBit * 16 + r] = r == 0 ? 0x80 : 0x00;
    table[kFullBlock * 16 + r] = 0xFF;
    table[kCorners * 16 + r] = r == 0 ? 0x80 : r == 15 ? 0x01 : 0x00;
  }
  return table;
}

void InstallGlyphTable(uint16_t segment, uint16_t offset, const std::vector<uint8_t>& table) {
  for (int i = 0; i < 4096; ++i) PokeByte(segment, static_cast<uint16_t>(offset + i), table[i]);
}

Text AsText(const std::vector<uint8_t>& bytes) { return Text(bytes.data(), static_cast<uint8_t>(bytes.size())); }

using Pixels = std::set<std::pair<int, int>>;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOnForTest();
    glyphs_ = MakeGlyphTable(7);
    InstallGlyphTable(kFontSegment, kFontOffset, glyphs_);
    FontSegment = kFontSegment;
    FontOffset = kFontOffset;
    WriteSurface(kSurface, blank_);
  }

  // The (x, y) of every pixel that differs from the blank surface.
  static Pixels InkPixels() {
    const std::vector<uint8_t> after = ReadSurface(kSurface);
    Pixels ink;
    for (int i = 0; i < kSurfaceBytes; ++i) {
      if (after[i] != 0) ink.insert({i % 320, i / 320});
    }
    return ink;
  }

  std::vector<uint8_t> Expected(const std::vector<uint8_t>& background, int x, int y, int sx, int sy,
                                const std::vector<uint8_t>& text) const {
    std::vector<uint8_t> expected = background;
    DrawTextReference(expected, glyphs_.data(), x, y, kInk, sx, sy, text);
    return expected;
  }

  std::vector<uint8_t> glyphs_;
  const std::vector<uint8_t> blank_ = std::vector<uint8_t>(kSurfaceBytes, 0);
};

TEST_F(TextTest, AnInkBitBecomesAScaleXByScaleYBlockOnePixelRightOfAndBelowXY) {
  struct Case {
    int16_t x, y;
    uint8_t sx, sy;
    Pixels expected;
  };
  const Case cases[] = {
      {10, 20, 1, 1, {{11, 21}}},
      {10, 20, 2, 2, {{11, 21}, {12, 21}, {11, 22}, {12, 22}}},
      {10, 20, 3, 1, {{11, 21}, {12, 21}, {13, 21}}},
      {10, 20, 1, 3, {{11, 21}, {11, 22}, {11, 23}}},
      {-1, -1, 1, 1, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") scale " + std::to_string(c.sx) + "x" +
                 std::to_string(c.sy));
    WriteSurface(kSurface, blank_);
    DrawText(c.x, c.y, kInk, c.sx, c.sy, AsText({kTopLeftBit}), kSurface);
    EXPECT_EQ(InkPixels(), c.expected);
  }
}

TEST_F(TextTest, CharactersAdvanceByEightTimesScaleX) {
  struct Case {
    uint8_t sx, sy;
  };
  const Case cases[] = {{1, 1}, {2, 2}, {3, 1}, {1, 2}, {5, 5}};
  const int16_t x = 4, y = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.sx) + "x" + std::to_string(c.sy));
    WriteSurface(kSurface, blank_);
    DrawText(x, y, kInk, c.sx, c.sy, AsText({kCorners, kCorners, kCorners}), kSurface);
    // Each cell: the block of row 0, column 0 at its top left, that of row 15, column 7 at its
    // bottom right.
    Pixels expected;
    for (int k = 0; k < 3; ++k) {
      const int left = x + 8 * c.sx * k + 1, right = x + 8 * c.sx * (k + 1);
      const int top = y + 1, bottom = y + 16 * c.sy;
      for (int i = 0; i < c.sy; ++i) {
        for (int j = 0; j < c.sx; ++j) {
          expected.insert({left + j, top + i});
          expected.insert({right - j, bottom - i});
        }
      }
    }
    EXPECT_EQ(InkPixels(), expected);
  }
  WriteSurface(kSurface, blank_);
  DrawText(x, y, kInk, 3, 1, AsText({kTopLeftBit, kTopLeftBit}), kSurface);
  EXPECT_EQ(
      InkPixels(),
      (Pixels{{x + 1, y + 1}, {x + 2, y + 1}, {x + 3, y + 1}, {x + 25, y + 1}, {x + 26, y + 1}, {x + 27, y + 1}}));
}

class TextScaleTest : public TextTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TextScaleTest, DrawsEveryGlyphBitOfTheString) {
  const auto [sx, sy] = GetParam();
  const std::vector<uint8_t> text = {0x41, 0x6A, 0x00, 0x0D, 0x80, 0xC4, 0xFF, 0x41};
  DrawText(3, 7, kInk, static_cast<uint8_t>(sx), static_cast<uint8_t>(sy), AsText(text), kSurface);
  EXPECT_EQ(ReadSurface(kSurface), Expected(blank_, 3, 7, sx, sy, text));
}

INSTANTIATE_TEST_SUITE_P(Scales, TextScaleTest,
                         ::testing::Values(std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{5, 5},
                                           std::pair{3, 1}, std::pair{1, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(TextTest, ALongStringRunsOnIntoTheFollowingRows) {
  // 45 characters at scale 1 end at column 361, that is 41 pixels into the next rows.
  std::vector<uint8_t> text(45, kFullBlock);
  DrawText(1, 10, kInk, 1, 1, AsText(text), kSurface);
  EXPECT_EQ(ReadSurface(kSurface), Expected(blank_, 1, 10, 1, 1, text));
  EXPECT_NE(PeekByte(kSurface, static_cast<uint16_t>(Offset(40, 12))), 0);  // row 12's tail, wrapped
}

TEST_F(TextTest, ClearBitsLeaveTheBackgroundAsItWas) {
  const std::vector<uint8_t> background = NoiseBytes(3);
  WriteSurface(kSurface, background);
  const std::vector<uint8_t> text = {0x41, 0x42, kCorners, 0x20};
  DrawText(20, 30, kInk, 2, 2, AsText(text), kSurface);
  EXPECT_EQ(ReadSurface(kSurface), Expected(background, 20, 30, 2, 2, text));
}

TEST_F(TextTest, DrawingTheSameTextTwiceGivesTheSamePicture) {
  WriteSurface(kSurface, NoiseBytes(4));
  const std::vector<uint8_t> text = {0x54, 0x77, 0x69, 0x63, 0x65};
  DrawText(9, 50, kInk, 3, 3, AsText(text), kSurface);
  const std::vector<uint8_t> once = ReadSurface(kSurface);
  DrawText(9, 50, kInk, 3, 3, AsText(text), kSurface);
  EXPECT_EQ(ReadSurface(kSurface), once);
}

TEST_F(TextTest, EmptyTextOrAZeroScaleChangesNothing) {
  struct Case {
    const char* name;
    uint8_t sx, sy;
    std::vector<uint8_t> text;
  };
  const Case cases[] = {
      {"empty text", 1, 1, {}},
      {"scaleX 0", 0, 2, {kFullBlock, kFullBlock}},
      {"scaleY 0", 2, 0, {kFullBlock, kFullBlock}},
      {"both 0", 0, 0, {kFullBlock}},
  };
  const std::vector<uint8_t> background = NoiseBytes(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSurface(kSurface, background);
    DrawText(10, 10, kInk, c.sx, c.sy, AsText(c.text), kSurface);
    EXPECT_EQ(ReadSurface(kSurface), background);
  }
}

TEST_F(TextTest, CodeZeroAndTheUpperHalfAreDrawnFromTheTable) {
  std::vector<int> codes = {0x00, 0x0A, 0x0D};
  for (int c = 0x80; c <= 0xFF; ++c) codes.push_back(c);
  for (const int code : codes) {
    SCOPED_TRACE("code " + std::to_string(code));
    const std::vector<uint8_t> text = {static_cast<uint8_t>(code)};
    WriteSurface(kSurface, blank_);
    DrawText(5, 5, kInk, 1, 1, AsText(text), kSurface);
    const std::vector<uint8_t> expected = Expected(blank_, 5, 5, 1, 1, text);
    ASSERT_NE(expected, blank_);  // the random table gives every one of these codes ink
    EXPECT_EQ(ReadSurface(kSurface), expected);
  }
}

TEST_F(TextTest, TheGlyphOffsetWrapsInsideTheTablesSegment) {
  // From code 80h on, FontOffset + code * 16 passes FFFFh and continues at offset 0.
  constexpr uint16_t kHighOffset = 0xF800;
  InstallGlyphTable(kFontSegment, kHighOffset, glyphs_);
  FontOffset = kHighOffset;
  const std::vector<uint8_t> text = {0x7F, 0x80, 0x81, 0xFF};
  DrawText(2, 2, kInk, 1, 1, AsText(text), kSurface);
  EXPECT_EQ(ReadSurface(kSurface), Expected(blank_, 2, 2, 1, 1, text));
}

TEST_F(TextTest, ANewGlyphTableAppliesToLaterTextOnly) {
  const std::vector<uint8_t> text = {0x41, 0x42, 0x43};
  DrawText(10, 10, kInk, 2, 2, AsText(text), kSurface);

  const std::vector<uint8_t> other = MakeGlyphTable(8);
  InstallGlyphTable(0x6000, 0x0008, other);
  FontSegment = 0x6000;
  FontOffset = 0x0008;
  DrawText(10, 60, kInk, 2, 2, AsText(text), kSurface);

  std::vector<uint8_t> expected = Expected(blank_, 10, 10, 2, 2, text);
  DrawTextReference(expected, other.data(), 10, 60, kInk, 2, 2, text);
  EXPECT_EQ(ReadSurface(kSurface), expected);

  // The table is read where it lies on every call, not copied when the pointer is set.
  for (int r = 0; r < 16; ++r) PokeByte(0x6000, static_cast<uint16_t>(0x0008 + 0x41 * 16 + r), 0x81);
  DrawText(10, 110, kInk, 1, 1, AsText({0x41}), kSurface);
  Pixels changed_cell;
  const std::vector<uint8_t> after = ReadSurface(kSurface);
  for (int i = Offset(0, 100); i < kSurfaceBytes; ++i) {
    if (after[i] != expected[i]) changed_cell.insert({i % 320, i / 320});
  }
  Pixels bars;
  for (int r = 0; r < 16; ++r) {
    bars.insert({11, 111 + r});
    bars.insert({18, 111 + r});
  }
  EXPECT_EQ(changed_cell, bars);
}

TEST_F(TextTest, UseRomFontPointsAtTheVideoBiosFont) {
  FontSegment = 0;
  FontOffset = 0;
  UseRomFont();
  uint16_t segment = 0, offset = 0;
  BiosGetRomFont8x16(segment, offset);
  EXPECT_EQ(FontSegment, segment);
  EXPECT_EQ(FontOffset, offset);

  const std::vector<uint8_t> text = {'R', 'o', 'm', 0xDB, 0x01};
  DrawText(0, 0, kInk, 1, 1, AsText(text), kSurface);
  std::vector<uint8_t> expected = blank_;
  DrawTextReference(expected, kBuiltInRomFont.bytes, 0, 0, kInk, 1, 1, text);
  EXPECT_EQ(ReadSurface(kSurface), expected);
}

TEST_F(TextTest, UseRomFontDrawsWhateverFontTheAdapterHolds) {
  const std::vector<uint8_t> adapter_font = MakeGlyphTable(9);
  MachineConfig config;
  config.rom_font_8x16 = adapter_font.data();
  PowerOnForTest(config);
  UseRomFont();
  const std::vector<uint8_t> text = {'A', 'b', 0x00, 0xFF};
  DrawText(0, 0, kInk, 2, 2, AsText(text), kSurface);
  std::vector<uint8_t> expected = blank_;
  DrawTextReference(expected, adapter_font.data(), 0, 0, kInk, 2, 2, text);
  EXPECT_EQ(ReadSurface(kSurface), expected);
}

// On a slow machine a refresh comes every few hundred stores to video memory, so the frames
// taken while DrawText writes to Screen show how far it has got. The display builds each line
// when the beam reaches it, so a frame's lines show the drawing as far as it had got then:
// each pixel row holds the first stores of the order that fall in it, and the point reached
// never goes back from one row to the next.
TEST(TextStoreOrderTest, StoresGoRowByRowAcrossTheWholeString) {
  MachineConfig config;
  config.cycles_per_ms = 3000;
  config.speed_percent = 10;
  RecordingHost& host = PowerOnForTest(config);
  InstallGlyphTable(kFontSegment, 0, MakeGlyphTable(7));
  FontSegment = kFontSegment;
  FontOffset = 0;
  SetVideoMode(0x13);
  host.keep_frames = true;

  constexpr int kX = 20, kY = 30, kScale = 3, kLength = 4;
  DrawText(kX, kY, kInk, kScale, kScale, AsText(std::vector<uint8_t>(kLength, kFullBlock)), Screen);
  host.keep_frames = false;

  // Glyph row, then character, then glyph column; each block row by row.
  std::vector<int> order;
  for (int q = 0; q < 16; ++q)
    for (int k = 0; k < kLength; ++k)
      for (int s = 0; s < 8; ++s)
        for (int i = 1; i <= kScale; ++i)
          for (int j = 1; j <= kScale; ++j)
            order.push_back(Offset(kX + 8 * kScale * k + kScale * s + j, kY + kScale * q + i));
  // Each pixel row's positions in the order, first to last.
  std::vector<std::vector<size_t>> row_order(200);
  for (size_t n = 0; n < order.size(); ++n) row_order[order[n] / 320].push_back(n);

  int partial_frames = 0;
  for (const Frame& frame : host.frames) {
    size_t inked = 0;
    for (const int offset : order) inked += frame.pixels[offset] == kInk;
    if (inked == 0 || inked == order.size()) continue;
    ++partial_frames;
    SCOPED_TRACE("frame " + std::to_string(frame.number) + " with " + std::to_string(inked) + " pixels");
    size_t reached = 0;  // stores made before the beam reached the rows so far
    for (int row = 0; row < 200; ++row) {
      const std::vector<size_t>& positions = row_order[row];
      size_t shown = 0;
      while (shown < positions.size() && frame.pixels[order[positions[shown]]] == kInk) ++shown;
      for (size_t n = shown; n < positions.size(); ++n) {
        EXPECT_NE(frame.pixels[order[positions[n]]], kInk) << "row " << row << ": a store out of order";
      }
      if (shown > 0) reached = std::max(reached, positions[shown - 1] + 1);
      if (shown < positions.size()) {
        EXPECT_LE(reached, positions[shown]) << "row " << row << " shows less than a row above it";
      }
    }
  }
  EXPECT_GE(partial_frames, 3);
  EXPECT_EQ(ReadSurface(Screen), [&] {
    std::vector<uint8_t> all(kSurfaceBytes, 0);
    for (const int offset : order) all[offset] = kInk;
    return all;
  }());
}

}  // namespace
