// fontdemo as a user runs it, headless: the pictures it shows, the keys that end the wait,
// and the state it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "fontdemo/fontdemo.h"
#include "host/capture/png_file.h"
#include "host/shared/frame_trace.h"
#include "pc/model/keyboard.h"
#include "pc/model/memory.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kSecond = 1000 * kMs;

ProcessResult RunFontDemo(const std::string& dir, const std::string& keys, const std::string& until,
                          std::vector<std::string> extra = {}) {
  std::vector<std::string> argv = {FONTDEMO_BINARY, "--headless", "--until", until, "--trace", dir + "/trace.txt"};
  if (!keys.empty()) argv.insert(argv.end(), {"--keys", keys});
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProcess(argv);
}

// The screen areas of the four lines of text, with their colours.
struct Area {
  int left, right, top, bottom;  // inclusive
  uint8_t colour;
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Area kLineAreas[] = {
    {2, 121, 2, 17, 15},   // "Standart String", ROM font, scale 1
    {2, 273, 16, 47, 14},  // "Little Bigger =) ", ROM font, scale 2
    {2, 105, 41, 56, 13},  // "Дpyгим фонтом", DemoFont, scale 1
    {2, 289, 56, 87, 9},   // "A little bigger =)", DemoFont, scale 2
};

// The font demo's two pictures as its trace gives them: the CRC-32 of the indexed pixels and
// of the 6-bit DAC. Written down from a run whose pictures agree with DOSBox's.
struct Picture {
  unsigned mode;
  uint32_t pixels_crc, dac_crc;
};
constexpr Picture kFourLines = {0x13, 0x17860f21, 0xff44cf88};    // drawn before the first refresh
constexpr Picture kClearedText = {0x03, 0x9f565268, 0x5cbc4e8c};  // after the key at 2 s

// In hex, as the trace writes it.
std::string Hex(uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

void ExpectPicture(const TraceEntry& refresh, const Picture& expected) {
  EXPECT_EQ(refresh.mode, expected.mode) << "refresh " << refresh.number;
  EXPECT_EQ(Hex(refresh.pixels_crc), Hex(expected.pixels_crc)) << "pixels of refresh " << refresh.number;
  EXPECT_EQ(Hex(refresh.dac_crc), Hex(expected.dac_crc)) << "DAC of refresh " << refresh.number;
}

// One run, a key at 2 s, and the picture shown at 1 s while the program waits.
class WaitingPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = MakeTempDir("fontdemo-wait");
    const ProcessResult run = RunFontDemo(dir, "2:tap:space", "10", {"--screenshot", "1:" + dir + "/wait.png"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    trace_ = ReadTrace(dir + "/trace.txt");
    std::string error;
    ASSERT_TRUE(ReadIndexedPng(dir + "/wait.png", picture_, error)) << error;
    ASSERT_EQ(picture_.width, 320);
    ASSERT_EQ(picture_.height, 200);
  }

  uint8_t At(int x, int y) const { return picture_.pixels[y * 320 + x]; }

  std::vector<TraceEntry> trace_;
  IndexedImage picture_;
};

TEST_F(WaitingPicture, EveryRefreshShowsTheFourLinesUntilTheKeyThenTheClearedTextScreen) {
  ASSERT_GE(trace_.size(), 2u);
  for (size_t i = 0; i + 1 < trace_.size(); ++i) {
    ExpectPicture(trace_[i], kFourLines);
    if (HasFailure()) break;  // one refresh tells it; the rest would repeat it
  }
  ExpectPicture(trace_.back(), kClearedText);
}

TEST_F(WaitingPicture, TheScreenshotDecodesToTheFourLines) {
  EXPECT_EQ(Hex(Crc32(picture_.pixels.data(), picture_.pixels.size())), Hex(kFourLines.pixels_crc));
  // The PNG's palette holds the DAC's six bits widened to eight; the top six are the DAC's.
  std::vector<uint8_t> dac(picture_.palette.size());
  for (size_t i = 0; i < dac.size(); ++i) dac[i] = static_cast<uint8_t>(picture_.palette[i] >> 2);
  ASSERT_EQ(dac.size(), 768u);
  EXPECT_EQ(Hex(Crc32(dac.data(), dac.size())), Hex(kFourLines.dac_crc));
}

TEST_F(WaitingPicture, EachLinesInkLiesInsideItsAreaInItsColour) {
  int ink_of_line[4] = {};
  int stray = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t value = At(x, y);
      if (value == 0) continue;
      bool explained = false;
      for (int line = 0; line < 4; ++line) {
        if (kLineAreas[line].Contains(x, y) && kLineAreas[line].colour == value) {
          explained = true;
          ++ink_of_line[line];
        }
      }
      if (!explained && ++stray <= 5) ADD_FAILURE() << "colour " << int{value} << " at (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(stray, 0);
  for (int line = 0; line < 4; ++line) EXPECT_GT(ink_of_line[line], 50) << "line " << line + 1;
}

TEST_F(WaitingPicture, ShowsTheColoursOfTheDefaultPalette) {
  struct Case {
    int index;
    uint8_t red, green, blue;
  };
  const Case cases[] = {{0, 0, 0, 0}, {15, 255, 255, 255}, {14, 255, 255, 85}, {13, 255, 85, 255}, {9, 85, 85, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE("palette index " + std::to_string(c.index));
    EXPECT_EQ(picture_.palette[c.index * 3], c.red);
    EXPECT_EQ(picture_.palette[c.index * 3 + 1], c.green);
    EXPECT_EQ(picture_.palette[c.index * 3 + 2], c.blue);
  }
}

TEST_F(WaitingPicture, LineThreeDrawsItsLatinPAndYWithTheCyrillicShapes) {
  struct Cell {
    const char* name;
    int position;  // 1-based in the line
    int cyrillic;  // the letter whose rows must show
  };
  const Cell cells[] = {{"p", 2, 0xE0}, {"y", 3, 0xE3}};
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.name);
    const int left = 1 + 8 * (cell.position - 1) + 1, top = 41;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 8; ++column) {
        const bool ink = (DemoFont.bytes[cell.cyrillic * 16 + row] & (0x80 >> column)) != 0;
        const uint8_t value = At(left + column, top + row);
        // Row 56 is also line 4's first row, drawn later in colour 9.
        const bool shows_ink = value == 13 || (top + row == 56 && value == 9 && ink);
        EXPECT_EQ(shows_ink, ink) << "glyph row " << row << ", column " << column;
      }
    }
  }
}

TEST(FontDemoKeysTest, AnyKeyEndsTheWaitWithExitCodeZero) {
  struct Case {
    const char* name;
    const char* keys;
    uint64_t key_ns;
  };
  const Case cases[] = {
      {"space", "2:tap:space", 2 * kSecond},      {"enter", "2:tap:enter", 2 * kSecond},
      {"esc", "2:tap:esc", 2 * kSecond},          {"f1, an extended code", "2:tap:f1", 2 * kSecond},
      {"up, an E0 key", "2:tap:up", 2 * kSecond}, {"a key typed before the wait", "0:tap:a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir("fontdemo-keys");
    const ProcessResult run = RunFontDemo(dir, c.keys, "10");
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<TraceEntry> trace = ReadTrace(dir + "/trace.txt");
    ASSERT_FALSE(trace.empty());
    // It waited for the key and ended within a refresh or two of it; the last refresh shows
    // the text screen it went back to.
    EXPECT_LE(trace.back().time_ns, c.key_ns + 45 * kMs);
    if (c.key_ns > 0) {
      EXPECT_GE(trace.back().time_ns, c.key_ns);
    }
    EXPECT_EQ(trace.back().mode, 0x03);
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
      if (trace[i].time_ns > 30 * kMs) {
        EXPECT_EQ(trace[i].mode, 0x13) << "at " << trace[i].time_ns << " ns";
      }
    }
  }
}

TEST(FontDemoKeysTest, WithoutAKeyItKeepsWaiting) {
  const std::string dir = MakeTempDir("fontdemo-no-key");
  const ProcessResult run = RunFontDemo(dir, "", "5");
  EXPECT_EQ(run.exit_status, 124) << run.err;
  const std::vector<TraceEntry> trace = ReadTrace(dir + "/trace.txt");
  ASSERT_FALSE(trace.empty());
  EXPECT_GE(trace.back().time_ns, 5 * kSecond - 15 * kMs);
  EXPECT_EQ(trace.back().mode, 0x13);
}

// In-process: after the key the program is back in text mode, with a cleared screen, and
// the glyph table pointer still names DemoFont.
TEST(FontDemoEndTest, TheKeyBringsBackAClearedTextScreenAndExitCodeZero) {
  MachineConfig config;
  config.time_limit_ns = 5 * kSecond;  // a program that keeps waiting ends the run here
  PowerOnForTest(config);
  ASSERT_TRUE(ScheduleKeyEvent({kSecond, Key::kSpace, true}));
  ASSERT_TRUE(ScheduleKeyEvent({kSecond + 50 * kMs, Key::kSpace, false}));
  const RunResult result = RunProgram(FontDemoMain);
  EXPECT_EQ(result.end, RunEnd::kExited);
  EXPECT_EQ(result.status, 0);
  EXPECT_GE(result.time_ns, kSecond);
  EXPECT_LT(result.time_ns, kSecond + 20 * kMs);

  EXPECT_EQ(CurrentPicture().mode, 0x03);
  int uncleared = 0;
  for (uint32_t cell = 0; cell < 80 * 25; ++cell) {
    const uint32_t address = kTextMemoryStart + cell * 2;
    if (g_core.memory[address] != ' ' || g_core.memory[address + 1] != 0x07) ++uncleared;
  }
  EXPECT_EQ(uncleared, 0);

  std::vector<uint8_t> table(4096);
  for (int i = 0; i < 4096; ++i) table[i] = PeekByte(FontSegment, static_cast<uint16_t>(FontOffset + i));
  EXPECT_EQ(table, std::vector<uint8_t>(DemoFont.bytes, DemoFont.bytes + 4096));
}

}  // namespace
