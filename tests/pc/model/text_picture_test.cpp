// What the display shows in text mode 03h: 720x400 of 9x16 cells, the attribute colours,
// the 9th dot column, character blink and the blinking cursor.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

// A font whose glyphs differ from code to code and have the rightmost dot set on odd rows,
// so that the 9th column shows whether it repeats the 8th.
struct TestFont {
  uint8_t bytes[4096];
  TestFont() {
    for (int code = 0; code < 256; ++code) {
      for (int row = 0; row < 16; ++row) {
        bytes[code * 16 + row] = static_cast<uint8_t>(((code * 13 + row * 29 + 0x40) & 0xFE) | (row & 1));
      }
    }
  }
};

const TestFont kTestFont;

void PutCell(int row, int column, uint8_t code, uint8_t attribute) {
  const uint16_t offset = static_cast<uint16_t>((row * 80 + column) * 2);
  PokeByte(0xB800, offset, code);
  PokeByte(0xB800, static_cast<uint16_t>(offset + 1), attribute);
}

uint8_t PixelOf(const Frame& frame, int row, int column, int y, int x) {
  return frame.pixels[(row * 16 + y) * 720 + column * 9 + x];
}

// Whether line-drawing characters carry their 8th dot into the 9th column.
bool JoinsUp(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// The 9x16 pixels a cell should show; `cursor` draws scan lines 13 and 14 in ink.
void ExpectCell(const Frame& frame, const uint8_t* font, int row, int column, uint8_t code, uint8_t ink, uint8_t paper,
                bool cursor = false) {
  for (int y = 0; y < 16; ++y) {
    const uint8_t bits = font[code * 16 + y];
    const bool cursor_line = cursor && (y == 13 || y == 14);
    for (int x = 0; x < 9; ++x) {
      const bool dot = x < 8 ? (bits & (0x80 >> x)) != 0 : JoinsUp(code) && (bits & 0x01) != 0;
      ASSERT_EQ(PixelOf(frame, row, column, y, x), cursor_line || dot ? ink : paper)
          << "cell (" << row << "," << column << ") code " << int{code} << ", dot (" << x << "," << y << ")";
    }
  }
}

// Every pixel of the cell is `paper`.
bool CellIsBlank(const Frame& frame, int row, int column, uint8_t paper) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 9; ++x) {
      if (PixelOf(frame, row, column, y, x) != paper) return false;
    }
  }
  return true;
}

class TextPictureTest : public testing::Test {
 protected:
  void SetUp() override {
    MachineConfig config;
    config.rom_font_8x16 = kTestFont.bytes;
    host_ = &PowerOnForTest(config);
  }

  // The frames the display shows over the next `count` refreshes.
  std::vector<Frame> NextRefreshes(int count) {
    host_->keep_frames = true;
    host_->frames.clear();
    while (static_cast<int>(host_->frames.size()) < count) IdleUntilNextEvent();
    host_->keep_frames = false;
    return std::move(host_->frames);
  }

  RecordingHost* host_ = nullptr;
};

TEST_F(TextPictureTest, ShowsEightyByTwentyFiveCellsOfNineBySixteenDots) {
  const Frame frame = CurrentPicture();
  EXPECT_EQ(frame.mode, 0x03);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 400);
}

TEST_F(TextPictureTest, AGlyphAtACellGivesItsPixels) {
  struct CellCase {
    int row, column;
    uint8_t code;
  };
  const CellCase cases[] = {{0, 0, 0x41}, {0, 79, 0x7E}, {12, 40, 0x01}, {24, 0, 0xB0}, {24, 79, 0xFF}, {7, 33, 0x00}};
  for (const CellCase& c : cases) PutCell(c.row, c.column, c.code, 0x07);
  const Frame frame = CurrentPicture();
  for (const CellCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell (" << c.row << "," << c.column << ")");
    ExpectCell(frame, kTestFont.bytes, c.row, c.column, c.code, 0x07, 0x00);
  }
}

TEST(TextPictureRomFontTest, TheTextModeShowsTheRomFont) {
  PowerOnForTest();
  PutCell(5, 10, 'A', 0x07);
  PutCell(5, 11, 0xC4, 0x07);  // a line-drawing character
  const Frame frame = CurrentPicture();
  ExpectCell(frame, kBuiltInRomFont.bytes, 5, 10, 'A', 0x07, 0x00);
  ExpectCell(frame, kBuiltInRomFont.bytes, 5, 11, 0xC4, 0x07, 0x00);
  EXPECT_FALSE(CellIsBlank(frame, 5, 10, 0x00)) << "the ROM font's A has ink";
}

struct AttributeCase {
  uint8_t attribute;
  uint8_t ink;    // DAC index of the foreground
  uint8_t paper;  // DAC index of the background
};

TEST_F(TextPictureTest, AttributesMapThroughTheSixteenTextColoursToDacEntries) {
  const AttributeCase cases[] = {
      {0x07, 0x07, 0x00}, {0x1E, 0x3E, 0x01}, {0x06, 0x14, 0x00}, {0x70, 0x00, 0x07}, {0x4F, 0x3F, 0x04},
      {0x68, 0x38, 0x14}, {0x2A, 0x3A, 0x02}, {0x0C, 0x3C, 0x00}, {0x51, 0x01, 0x05}, {0x39, 0x39, 0x03},
  };
  for (size_t i = 0; i < std::size(cases); ++i) PutCell(5, static_cast<int>(i), 'M', cases[i].attribute);
  const Frame frame = CurrentPicture();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "attribute " << std::hex << int{cases[i].attribute});
    ExpectCell(frame, kTestFont.bytes, 5, static_cast<int>(i), 'M', cases[i].ink, cases[i].paper);
  }
}

TEST_F(TextPictureTest, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  const uint8_t codes[] = {0x41, 0xBF, 0xC0, 0xC4, 0xDF, 0xE0, 0xFF};
  for (size_t i = 0; i < std::size(codes); ++i) PutCell(3, static_cast<int>(i), codes[i], 0x1E);
  const Frame frame = CurrentPicture();
  for (size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE(testing::Message() << "code " << std::hex << int{codes[i]});
    const bool joins = codes[i] >= 0xC0 && codes[i] <= 0xDF;
    for (int y = 0; y < 16; ++y) {
      const bool eighth_dot = (kTestFont.bytes[codes[i] * 16 + y] & 0x01) != 0;
      EXPECT_EQ(PixelOf(frame, 3, static_cast<int>(i), y, 8), joins && eighth_dot ? 0x3E : 0x01) << "row " << y;
    }
  }
}

TEST_F(TextPictureTest, BlinkingCellsHideTheirForegroundEverySixteenRefreshes) {
  PutCell(10, 10, 'B', 0x9E);  // blinking yellow on blue
  PutCell(10, 11, 'B', 0x1E);  // the same without blink
  const std::vector<Frame> frames = NextRefreshes(64);
  std::vector<bool> shown;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(testing::Message() << "refresh " << frame.number);
    ExpectCell(frame, kTestFont.bytes, 10, 11, 'B', 0x3E, 0x01);
    const bool hidden = CellIsBlank(frame, 10, 10, 0x01);  // blink does not brighten the background
    if (!hidden) ExpectCell(frame, kTestFont.bytes, 10, 10, 'B', 0x3E, 0x01);
    shown.push_back(!hidden);
  }
  // 16 refreshes on, 16 off.
  int changes = 0;
  for (size_t n = 0; n + 16 < shown.size(); ++n) EXPECT_NE(shown[n], shown[n + 16]) << "refresh " << n;
  for (size_t n = 1; n < shown.size(); ++n) changes += shown[n] != shown[n - 1];
  EXPECT_LE(changes, 4);
}

TEST_F(TextPictureTest, TheCursorBlinksOnScanLines13And14InTheCellsForeground) {
  // Power-on leaves the cursor at row 1, column 0.
  PutCell(1, 0, 'C', 0x1E);
  const std::vector<Frame> frames = NextRefreshes(48);
  std::vector<bool> cursor_shown;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(testing::Message() << "refresh " << frame.number);
    // Outside the line-drawing codes the 9th column is ink only where the cursor is.
    const bool shown = PixelOf(frame, 1, 0, 13, 8) == 0x3E;
    ExpectCell(frame, kTestFont.bytes, 1, 0, 'C', 0x3E, 0x01, shown);
    cursor_shown.push_back(shown);
  }
  // Blinks every 16 refreshes: 8 on, 8 off.
  int changes = 0;
  for (size_t n = 0; n + 8 < cursor_shown.size(); ++n) {
    EXPECT_NE(cursor_shown[n], cursor_shown[n + 8]) << "refresh " << n;
  }
  for (size_t n = 1; n < cursor_shown.size(); ++n) changes += cursor_shown[n] != cursor_shown[n - 1];
  EXPECT_LE(changes, 6);
}

TEST_F(TextPictureTest, TheCursorIsDrawnWhereTheCrtControllerPutsIt) {
  PutCell(2, 10, 'D', 0x4F);
  constexpr uint16_t kAddress = 2 * 80 + 10;
  Out(0x3D4, 0x0E);
  Out(0x3D5, kAddress >> 8);
  Out(0x3D4, 0x0F);
  Out(0x3D5, kAddress & 0xFF);
  int seen = 0;
  for (const Frame& frame : NextRefreshes(16)) {
    SCOPED_TRACE(testing::Message() << "refresh " << frame.number);
    const bool shown = PixelOf(frame, 2, 10, 13, 8) == 0x3F;
    ExpectCell(frame, kTestFont.bytes, 2, 10, 'D', 0x3F, 0x04, shown);
    ExpectCell(frame, kTestFont.bytes, 1, 0, ' ', 0x07, 0x00);  // no longer at power-on's place
    ExpectCell(frame, kTestFont.bytes, 2, 9, ' ', 0x07, 0x00);
    ExpectCell(frame, kTestFont.bytes, 2, 11, ' ', 0x07, 0x00);
    seen += shown;
  }
  EXPECT_EQ(seen, 8);
}

}  // namespace
