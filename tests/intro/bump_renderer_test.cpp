// RenderBumpFrame: the frame step along the light path and the lit pixels of rows 25..160.
#include "intro/bump_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "pc/model/machine_time.h"
#include "pc/model/memory.h"
#include "pc/model/vga.h"
#include "tests/support/surface_bytes.h"
#include "tests/support/test_machine.h"

namespace {

// Runs RenderBumpFrame on an emulated test machine and checks how a frame moves the light and the
// counters, when refreshes happen during it, and which pixels it writes. The surfaces, the path
// index and the light are globals, which the fixture sets up afresh before each test. A test fills
// heights, picks a path entry through RenderWithLightAt and reads the frame buffer back. Expected
// pixels are either worked out by hand or come from ReferenceFrame, a plain second implementation.
constexpr uint8_t kUnlit = 7;  // pre-fill: no lit pixel can have this value

class BumpRendererTest : public testing::Test {
 protected:
  void SetUp() override { PowerOn(MachineConfig{}); }

  // Power-on comes first, since the surfaces are filled in the new machine's memory. SetUp uses
  // the default machine; a test that needs another calls this again, which repeats the whole
  // setup.
  RecordingHost& PowerOn(const MachineConfig& config) {
    RecordingHost& host = PowerOnForTest(config);
    // The two segments are 0x1000 apart, which is 65536 bytes, so the 64000-byte surfaces do not
    // overlap.
    HeightMap = 0x2000;
    FrameBuffer = 0x3000;
    BuildLightPath();
    PathIndex = 0;
    FrameCounter = 0;
    LightX = 0;
    LightY = 0;
    // Fills the visible 64000 bytes and no more; the rest of the segment keeps its zeros, which
    // the last test relies on.
    std::memset(Bytes(FrameBuffer), kUnlit, kSurfaceBytes);
    return host;
  }

  static uint8_t* Bytes(Surface surface) { return &g_core.memory[LinearAddress(surface, 0)]; }
  static uint8_t& Height(int x, int y) { return Bytes(HeightMap)[y * 320 + x]; }
  static uint8_t Pixel(int x, int y) { return Bytes(FrameBuffer)[y * 320 + x]; }

  // The next frame lights with path entry `entry` (1..173).
  static void RenderWithLightAt(int entry) {
    // The renderer moves PathIndex on before it uses it, so the index is set one short. That is
    // why entry 0 cannot be lit this way.
    PathIndex = static_cast<uint16_t>(entry - 1);
    RenderBumpFrame();
  }

  // Heights drawn uniformly from 0..max_height.
  static void RandomHeights(uint32_t seed, int max_height) {
    std::mt19937 random(seed);
    // The remainder is taken by hand because mt19937's numbers are fixed by the standard while
    // those of uniform_int_distribution are not: a seed gives the same map with any library.
    for (int i = 0; i < kSurfaceBytes; ++i) Bytes(HeightMap)[i] = static_cast<uint8_t>(random() % (max_height + 1));
  }
};

// The lighting written straight from its definition, with none of the renderer's shortcuts.
std::vector<uint8_t> ReferenceFrame(const uint8_t* heights, const uint8_t* before, int light_x, int light_y) {
  // Pixels that are not lit keep what was there before, so the result starts as a copy of the old
  // frame.
  std::vector<uint8_t> frame(before, before + kSurfaceBytes);
  for (int y = 25; y <= 160; ++y) {
    // Column 0 is left out. At x = 319 the right neighbour, o + 1, is the first byte of the next
    // row, and the renderer must agree with that.
    for (int x = 1; x <= 319; ++x) {
      const int dx = x - light_x;
      const int dy = y - light_y;
      if (std::abs(dx) > 129 || std::abs(dy) > 129) continue;
      const int o = y * 320 + x;
      const int nx = heights[o + 1] - heights[o - 1];
      // The slope across uses both neighbours, the slope down uses the pixel itself and the one
      // below. Row 160 therefore reads row 161.
      const int ny = heights[o + 320] - heights[o];
      // The cut to eight bits comes before the cap at 127, and the order matters. With dx = -129
      // and nx = 127 the distance is 256, which the cut turns into 0, the brightest value; capping
      // first would give 127, the darkest.
      const int a = std::min(127, std::abs(dx - nx) & 255);
      const int b = std::min(127, std::abs(dy - ny) & 255);
      const int v = (127 - a) + (127 - b);
      // v runs from 0 to 254 and is written from 129 up, so a pixel at 128 or below keeps its old
      // value.
      if (v > 128) frame[o] = static_cast<uint8_t>(v);
    }
  }
  return frame;
}

struct FrameStepCase {
  uint16_t path_index;
  uint16_t frame_counter;
  uint16_t next_path_index;
  uint16_t next_frame_counter;
  int16_t light_x;
  int16_t light_y;
};

// The index goes up by one until it reaches 173; from there, or from anything higher, it goes to
// 30. Entries 1 to 29 are thus a lead-in that later laps leave out. FrameCounter counts on
// regardless of the lap.
TEST_F(BumpRendererTest, FrameStepAdvancesClockAndLight) {
  const FrameStepCase cases[] = {
      {0, 0, 1, 1, 226, 105},  // the first frame skips entry 0
      {1, 1, 2, 2, 226, 110},
      {172, 171, 173, 172, 182, 145},
      {173, 41, 30, 42, 177, 149},        // the lap's seam
      {500, 7, 30, 8, 177, 149},          // anything past the end restarts the lap too
      {0xFFFF, 0xFFFF, 30, 0, 177, 149},  // the clock wraps at 16 bits
  };
  for (const FrameStepCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "PathIndex " << test.path_index);
    PathIndex = test.path_index;
    FrameCounter = test.frame_counter;
    RenderBumpFrame();
    EXPECT_EQ(PathIndex, test.next_path_index);
    EXPECT_EQ(FrameCounter, test.next_frame_counter);
    EXPECT_EQ(LightX, test.light_x);
    EXPECT_EQ(LightY, test.light_y);
  }
}

// The pixel loop leaves the events that fall due during it to the frame's next device access;
// there they run at their own times, none lost: on a machine this slow a frame spans about 17
// refreshes.
TEST_F(BumpRendererTest, RefreshesDuringAFrameComeAtTheirOwnTimes) {
  MachineConfig slow;
  slow.cycles_per_ms = 3000;
  RecordingHost& host = PowerOn(slow);
  RandomHeights(7, 255);
  // Has to be read before the frame, which moves the next refresh on.
  const uint64_t first_refresh_ns = g_machine.vga.next_refresh_ns;
  RenderWithLightAt(100);
  const uint64_t end_ns = NowNs();
  // Stops the test here if there are too few refreshes, since the lines below index the list and
  // take its last element.
  ASSERT_GE(host.refresh_times_ns.size(), 10u);
  EXPECT_EQ(host.refresh_times_ns[0], first_refresh_ns);
  for (size_t i = 1; i < host.refresh_times_ns.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(host.refresh_times_ns[i] - host.refresh_times_ns[i - 1]),
                static_cast<double>(FramePeriodNs()), 1);
  }
  // The last refresh lies less than a period before the end of the frame, so none that fell due is
  // still waiting.
  EXPECT_LT(end_ns - host.refresh_times_ns.back(), FramePeriodNs());
}

struct HeightPoint {
  int x;
  int y;
  uint8_t height;
};

struct PixelCase {
  const char* name;
  int path_entry;
  std::vector<HeightPoint> heights;  // all others 0
  int x;
  int y;
  int expected;  // -1: not written
};

void PrintTo(const PixelCase& test, std::ostream* os) { *os << test.name; }

class BumpPixelTest : public BumpRendererTest, public testing::WithParamInterface<PixelCase> {};

TEST_P(BumpPixelTest, LightsThePixel) {
  const PixelCase& test = GetParam();
  // The fixture does not fill the height map; the points not listed are the zeros of a fresh
  // machine.
  for (const HeightPoint& point : test.heights) Height(point.x, point.y) = point.height;
  RenderWithLightAt(test.path_entry);
  // Some rows traced: light (226, 105) and pixel (266, 145) are 40 apart each way, 87 + 87 = 174.
  // At (97, 105) dx is -129 and the height 100 on its left makes the slope -100, leaving 29: 98 +
  // 127 = 225. One column further left the same height must change nothing. At (205, 160) under
  // light (205, 166), dy is -6 and the slope 20, leaving 26: 127 + 101 = 228.
  EXPECT_EQ(Pixel(test.x, test.y), test.expected < 0 ? kUnlit : test.expected);
}

// Entry 1 puts the light at (226, 105); entry 19 at (205, 166); entry 60 at (103, 34);
// entry 70 at (94, 48); entry 101 at (139, 166).
INSTANTIATE_TEST_SUITE_P(
    Cases, BumpPixelTest,
    testing::Values(PixelCase{"LightPixelIsBrightest", 1, {}, 226, 105, 254},
                    PixelCase{"FallsOffByCityBlockDistance", 1, {}, 266, 145, 174},
                    PixelCase{"DimmestLitPixel", 1, {}, 101, 105, 129},
                    PixelCase{"BrightnessOf128StaysDark", 1, {}, 100, 105, -1},
                    PixelCase{"LeftWindowEdgeIsLit", 1, {{96, 105, 100}}, 97, 105, 225},
                    PixelCase{"PastLeftWindowEdgeIsSkipped", 1, {{95, 105, 100}}, 96, 105, -1},
                    PixelCase{"RightWindowEdgeIsLit", 60, {{233, 34, 100}}, 232, 34, 225},
                    PixelCase{"PastRightWindowEdgeIsSkipped", 60, {{234, 34, 100}}, 233, 34, -1},
                    PixelCase{"TopWindowEdgeIsLit", 19, {{205, 37, 100}}, 205, 37, 225},
                    PixelCase{"PastTopWindowEdgeIsSkipped", 19, {{205, 36, 100}}, 205, 36, -1},
                    PixelCase{"DeviationKeepsItsLowEightBits", 1, {{98, 105, 127}}, 97, 105, 254},
                    PixelCase{"LightBelowTheBand", 101, {}, 139, 160, 248},
                    PixelCase{"RightNeighbourOfLastColumnIsNextRowStart", 1, {{0, 106, 40}}, 319, 105, 201},
                    PixelCase{"LeftNeighbourOfFirstLitColumnIsColumn0", 70, {{0, 48, 40}}, 1, 48, 201},
                    PixelCase{"LastRowTakesItsSlopeFromRow161", 19, {{205, 161, 20}}, 205, 160, 228}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST_F(BumpRendererTest, MatchesTheReferenceOnRandomHeightMaps) {
  struct MapCase {
    uint32_t seed;
    int max_height;
  };
  // The intro's own range, and the full byte range, where the low-8-bit cut and the cap matter.
  const MapCase maps[] = {{1, 64}, {2, 64}, {3, 255}, {4, 255}};
  const int entries[] = {1, 19, 60, 70, 101, 118, 173};
  for (const MapCase& map : maps) {
    RandomHeights(map.seed, map.max_height);
    for (int entry : entries) {
      SCOPED_TRACE(testing::Message() << "seed " << map.seed << " entry " << entry);
      std::mt19937 fill(map.seed * 1000 + entry);
      // The old frame is random but stays within 0..128, values a lit pixel cannot have. A lit
      // pixel left unwritten is therefore sure to differ, and a wrong write to a dark one nearly
      // so.
      for (int i = 0; i < kSurfaceBytes; ++i) Bytes(FrameBuffer)[i] = static_cast<uint8_t>(fill() % 129);
      // The copy must be made before rendering, because the reference needs the old values of the
      // unlit pixels.
      const std::vector<uint8_t> before(Bytes(FrameBuffer), Bytes(FrameBuffer) + kSurfaceBytes);
      RenderWithLightAt(entry);
      // The light comes from the path tables and not from LightX and LightY, so a renderer that
      // picked the wrong entry would fail here too.
      const std::vector<uint8_t> expected =
          ReferenceFrame(Bytes(HeightMap), before.data(), LightPathX[entry], LightPathY[entry]);
      int mismatches = 0;
      for (int o = 0; o < kSurfaceBytes; ++o) {
        // The count goes up on a mismatch alone, thanks to the order of the two conditions. The
        // first five are reported one by one and the total after the loop, so a broken frame does
        // not print thousands of lines.
        if (Bytes(FrameBuffer)[o] != expected[o] && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel (" << o % 320 << "," << o / 320 << ") is " << int(Bytes(FrameBuffer)[o])
                        << ", expected " << int(expected[o]);
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST_F(BumpRendererTest, WritesOnlyLitValuesInsideTheBand) {
  RandomHeights(7, 64);
  const std::vector<uint8_t> heights(Bytes(HeightMap), Bytes(HeightMap) + kSurfaceBytes);
  // The light at the band's top and bottom, at both sides and on the lap's seam.
  const int entries[] = {1, 19, 37, 60, 70, 101, 118, 172, 173};
  // The frames are drawn over one another with no clearing between, so a stray write from any of
  // them is still there for the checks below, unless a later frame covers it.
  for (int entry : entries) RenderWithLightAt(entry);

  EXPECT_TRUE(std::equal(heights.begin(), heights.end(), Bytes(HeightMap))) << "HeightMap was written";
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t value = Pixel(x, y);
      // Column 0 is outside the band, while column 319 is inside.
      const bool in_band = x >= 1 && y >= 25 && y <= 160;
      if (!in_band) {
        ASSERT_EQ(value, kUnlit) << "pixel (" << x << "," << y << ") outside the band";
      } else if (value != kUnlit) {
        ++lit;
        ASSERT_GE(value, 129) << "pixel (" << x << "," << y << ")";
        ASSERT_LE(value, 254) << "pixel (" << x << "," << y << ")";
      }
    }
  }
  // Without this a renderer that wrote nothing at all would pass the checks above.
  EXPECT_GT(lit, 0);
  // Nothing beyond the frame buffer's 64000 bytes either.
  for (int o = kSurfaceBytes; o < 0x10000; ++o) ASSERT_EQ(Bytes(FrameBuffer)[o], 0) << "offset " << o;
}

}  // namespace
