// The surface primitives on the emulated PC: pixel placement, clear, copy, horizontal lines
// and the in-place smoothing pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw.h"
#include "tests/support/surface_bytes.h"
#include "tests/support/test_machine.h"

namespace {

constexpr Surface kSurface = 0x2000;
constexpr Surface kOtherSurface = 0x3000;

class PrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOnForTest();
    before_ = NoiseBytes(11);
    WriteSurface(kSurface, before_);
  }

  // Offsets where the surface now differs from what it held before the call.
  std::vector<int> ChangedOffsets() const {
    const std::vector<uint8_t> after = ReadSurface(kSurface);
    std::vector<int> changed;
    for (int i = 0; i < kSurfaceBytes; ++i) {
      if (after[i] != before_[i]) changed.push_back(i);
    }
    return changed;
  }

  std::vector<uint8_t> before_;
};

TEST_F(PrimitivesTest, PutPixelStoresOneByteAtRowTimes320PlusColumn) {
  struct Case {
    int16_t x, y;
    int offset;
  };
  const Case cases[] = {
      {0, 0, 0},
      {319, 199, 63999},  // the last byte of the surface
      {0, 199, Offset(0, 199)},
      {319, 0, 319},
      {17, 103, Offset(17, 103)},
      {320, 5, Offset(0, 6)},    // one past the row lands at the start of the next
      {-1, 10, Offset(319, 9)},  // one before the row lands at the end of the previous
      {-320, 10, Offset(0, 9)},
      {640, 0, Offset(0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("PutPixel(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
    WriteSurface(kSurface, before_);
    const uint8_t color = static_cast<uint8_t>(before_[c.offset] ^ 0xFF);
    PutPixel(c.x, c.y, color, kSurface);
    EXPECT_EQ(ChangedOffsets(), std::vector<int>{c.offset});
    EXPECT_EQ(PeekByte(kSurface, static_cast<uint16_t>(c.offset)), color);
  }
}

TEST_F(PrimitivesTest, ClearSurfaceFillsAll64000Bytes) {
  for (const uint8_t color : {0x00, 0x07, 0x80, 0xFF}) {
    SCOPED_TRACE("color " + std::to_string(color));
    WriteSurface(kSurface, before_);
    ClearSurface(kSurface, color);
    EXPECT_EQ(ReadSurface(kSurface), std::vector<uint8_t>(kSurfaceBytes, color));
  }
}

TEST_F(PrimitivesTest, CopySurfaceMakesAnEqualCopyAndLeavesTheSourceAlone) {
  struct Case {
    const char* name;
    Surface source, destination;
  };
  const Case cases[] = {
      {"off-screen to off-screen", kSurface, kOtherSurface},
      {"off-screen to Screen", kSurface, Screen},
      {"Screen to off-screen", Screen, kOtherSurface},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> source = NoiseBytes(21);
    WriteSurface(c.source, source);
    WriteSurface(c.destination, NoiseBytes(22));
    CopySurface(c.source, c.destination);
    EXPECT_EQ(ReadSurface(c.destination), source);
    EXPECT_EQ(ReadSurface(c.source), source);
  }
}

TEST_F(PrimitivesTest, HorizontalLineFillsFromX1UpToButNotIncludingX2) {
  struct Case {
    int16_t x1, x2, y;
    int first_offset;
    int count;
  };
  const Case cases[] = {
      {0, 319, 24, Offset(0, 24), 319},                                     // column 319 stays as it was
      {0, 319, 161, Offset(0, 161), 319}, {10, 10, 50, 0, 0},               // an empty line
      {10, 11, 50, Offset(10, 50), 1},    {10, 13, 50, Offset(10, 50), 3},  // odd: one byte, then one word
      {10, 14, 50, Offset(10, 50), 4},                                      // even: words only
      {11, 14, 50, Offset(11, 50), 3},                                      // odd count from an odd offset
      {0, 320, 7, Offset(0, 7), 320},                                       // a whole row
      {1, 320, 199, Offset(1, 199), 319},                                   // up to the last byte of the surface
      {300, 340, 7, Offset(300, 7), 40},                                    // runs on into the start of the next row
      {-5, 5, 10, Offset(315, 9), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("HorizontalLine(" + std::to_string(c.x1) + ", " + std::to_string(c.x2) + ", " + std::to_string(c.y) +
                 ")");
    WriteSurface(kSurface, before_);
    std::vector<uint8_t> expected = before_;
    const uint8_t color = 0xC3;
    for (int i = 0; i < c.count; ++i) expected[c.first_offset + i] = color;
    HorizontalLine(c.x1, c.x2, c.y, color, kSurface);
    EXPECT_EQ(ReadSurface(kSurface), expected);
  }
}

// The documented in-place pass: B[p - 320] is already new when it lies in the run.
void SmoothInPlace(std::vector<uint8_t>& b, int start, int count) {
  for (int p = start; p < start + count; ++p) {
    b[p] = static_cast<uint8_t>(static_cast<uint8_t>(b[p] + b[p + 1] + b[p - 320] + b[p + 320]) >> 2);
  }
}

// The same average taken from a second buffer: every input old.
std::vector<uint8_t> SmoothFromOldValues(const std::vector<uint8_t>& b, int start, int count) {
  std::vector<uint8_t> out = b;
  for (int p = start; p < start + count; ++p) {
    out[p] = static_cast<uint8_t>(static_cast<uint8_t>(b[p] + b[p + 1] + b[p - 320] + b[p + 320]) >> 2);
  }
  return out;
}

TEST_F(PrimitivesTest, SmoothRunAveragesSelfRightAboveAndBelowWithAnEightBitSum) {
  struct Case {
    uint8_t self, right, above, below;
    uint8_t expected;
  };
  const Case cases[] = {
      {64, 64, 64, 64, 0},                                                   // 256 wraps to 0
      {10, 20, 30, 40, 25}, {255, 255, 255, 255, 63},                        // 1020 mod 256 = 252
      {64, 64, 64, 0, 48},  {0, 64, 64, 64, 48},      {200, 100, 0, 0, 11},  // 300 mod 256 = 44
      {3, 0, 0, 0, 0},      {1, 1, 1, 1, 1},          {63, 63, 63, 63, 63},
  };
  const int p = Offset(100, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE("inputs " + std::to_string(c.self) + " " + std::to_string(c.right) + " " + std::to_string(c.above) +
                 " " + std::to_string(c.below));
    before_[p] = c.self;
    before_[p + 1] = c.right;
    before_[p - 320] = c.above;
    before_[p + 320] = c.below;
    before_[p - 1] = 250;  // the left neighbour is no input
    WriteSurface(kSurface, before_);
    SmoothRun(static_cast<uint16_t>(p), 1, kSurface);
    EXPECT_EQ(PeekByte(kSurface, static_cast<uint16_t>(p)), c.expected);
    EXPECT_EQ(ChangedOffsets().size(), c.expected == c.self ? 0u : 1u);
    EXPECT_EQ(PeekByte(kSurface, static_cast<uint16_t>(p - 1)), 250);
  }
}

TEST_F(PrimitivesTest, SmoothRunOfOneByteChangesOnlyThatByte) {
  for (const int p : {320, Offset(1, 1), Offset(0, 100), Offset(319, 100), 63679}) {
    SCOPED_TRACE("start " + std::to_string(p));
    WriteSurface(kSurface, before_);
    std::vector<uint8_t> expected = before_;
    SmoothInPlace(expected, p, 1);
    SmoothRun(static_cast<uint16_t>(p), 1, kSurface);
    EXPECT_EQ(ReadSurface(kSurface), expected);
  }
}

TEST_F(PrimitivesTest, SmoothRunOverOneRowReadsOnlyOldValuesAbove) {
  const int start = Offset(0, 50);
  SmoothRun(static_cast<uint16_t>(start), 320, kSurface);
  EXPECT_EQ(ReadSurface(kSurface), SmoothFromOldValues(before_, start, 320));
}

TEST_F(PrimitivesTest, SmoothRunOverTwoRowsUsesTheNewUpperRowInTheSecond) {
  const int start = Offset(0, 50);
  std::vector<uint8_t> expected = before_;
  SmoothInPlace(expected, start, 640);
  const std::vector<uint8_t> from_old = SmoothFromOldValues(before_, start, 640);
  // The data must tell the two orders apart in the second row, and only there.
  const std::vector<uint8_t> first_row(expected.begin() + start, expected.begin() + start + 320);
  ASSERT_EQ(first_row, std::vector<uint8_t>(from_old.begin() + start, from_old.begin() + start + 320));
  ASSERT_NE(expected, from_old);

  SmoothRun(static_cast<uint16_t>(start), 640, kSurface);
  EXPECT_EQ(ReadSurface(kSurface), expected);
}

TEST_F(PrimitivesTest, SmoothRunMatchesTheInPlacePassOverTheIntrosRuns) {
  struct Case {
    uint16_t start, count;
  };
  const Case cases[] = {
      {320, 51200},    // height map rows 1 to 160
      {320, 7680},     // frame buffer rows 1 to 24
      {51200, 12480},  // rows 160 to 198: the last byte read is the surface's last
      {80 * 320 + 37, 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SmoothRun(" + std::to_string(c.start) + ", " + std::to_string(c.count) + ")");
    WriteSurface(kSurface, before_);
    std::vector<uint8_t> expected = before_;
    SmoothInPlace(expected, c.start, c.count);
    SmoothRun(c.start, c.count, kSurface);
    const std::vector<uint8_t> after = ReadSurface(kSurface);
    EXPECT_EQ(after, expected);
    for (int p = c.start; p < c.start + c.count; ++p) ASSERT_LE(after[p], 63) << "offset " << p;
  }
}

TEST_F(PrimitivesTest, SetVideoModeSwitchesTheAdapterAndClearsVideoMemory) {
  WriteSurface(Screen, before_);
  SetVideoMode(0x13);
  Frame picture = CurrentPicture();
  EXPECT_EQ(picture.mode, 0x13);
  EXPECT_EQ(ReadSurface(Screen), std::vector<uint8_t>(kSurfaceBytes, 0));
  EXPECT_EQ(picture.dac[15 * 3], 63);  // the default palette: 15 is white
  SetVideoMode(0x03);
  EXPECT_EQ(CurrentPicture().mode, 0x03);
}

}  // namespace
