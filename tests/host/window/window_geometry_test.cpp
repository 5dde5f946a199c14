// The window's viewport: 4:3, centered, smooth or in whole-number steps.
#include "host/window/window_geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ViewportCase {
  int output_width, output_height;
  int frame_width, frame_height;
  bool integer_scaling;
  ViewportRect expected;
};

std::ostream& operator<<(std::ostream& out, const ViewportCase& c) {
  return out << c.output_width << "x" << c.output_height << " output, " << c.frame_width << "x" << c.frame_height
             << " frame, " << (c.integer_scaling ? "integer" : "smooth") << " -> {" << c.expected.x << ", "
             << c.expected.y << ", " << c.expected.width << ", " << c.expected.height << "}";
}

class FitFrameToOutputTest : public testing::TestWithParam<ViewportCase> {};

// "320x200_in_960x720": the frame and the window's output size.
std::string ViewportCaseName(const testing::TestParamInfo<ViewportCase>& info) {
  const ViewportCase& c = info.param;
  return std::to_string(c.frame_width) + "x" + std::to_string(c.frame_height) + "_in_" +
         std::to_string(c.output_width) + "x" + std::to_string(c.output_height);
}

TEST_P(FitFrameToOutputTest, GivesTheExpectedRectangle) {
  const ViewportCase& c = GetParam();
  const ViewportRect got =
      FitFrameToOutput(c.output_width, c.output_height, c.frame_width, c.frame_height, c.integer_scaling);
  EXPECT_EQ(got.x, c.expected.x);
  EXPECT_EQ(got.y, c.expected.y);
  EXPECT_EQ(got.width, c.expected.width);
  EXPECT_EQ(got.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Smooth, FitFrameToOutputTest,
                         testing::Values(
                             // An exactly 4:3 window is filled by either mode.
                             ViewportCase{960, 720, 320, 200, false, {0, 0, 960, 720}},
                             ViewportCase{960, 720, 720, 400, false, {0, 0, 960, 720}},
                             // Wider than 4:3: bars left and right.
                             ViewportCase{1000, 600, 320, 200, false, {100, 0, 800, 600}},
                             ViewportCase{1000, 600, 720, 400, false, {100, 0, 800, 600}},
                             ViewportCase{1920, 1080, 720, 400, false, {240, 0, 1440, 1080}},
                             // Taller than 4:3: bars above and below.
                             ViewportCase{800, 800, 320, 200, false, {0, 100, 800, 600}},
                             ViewportCase{800, 800, 720, 400, false, {0, 100, 800, 600}},
                             // Sizes off 4:3 by a pixel round to the nearest whole pixel.
                             ViewportCase{1001, 750, 320, 200, false, {0, 0, 1000, 750}},
                             ViewportCase{641, 480, 720, 400, false, {0, 0, 640, 480}},
                             ViewportCase{301, 500, 320, 200, false, {0, 137, 301, 226}},
                             ViewportCase{1000, 601, 720, 400, false, {99, 0, 801, 601}},
                             // A minimized window.
                             ViewportCase{0, 0, 320, 200, false, {0, 0, 0, 0}}),
                         ViewportCaseName);

INSTANTIATE_TEST_SUITE_P(Integer, FitFrameToOutputTest,
                         testing::Values(
                             // 320x200: x factor n, y factor round(1.2 n).
                             ViewportCase{1600, 1200, 320, 200, true, {0, 0, 1600, 1200}},     // 5 x 6
                             ViewportCase{1920, 1080, 320, 200, true, {320, 40, 1280, 1000}},  // 4 x 5
                             ViewportCase{3840, 2160, 320, 200, true, {640, 80, 2560, 2000}},  // 8 x 10
                             // 2 x 2: 3 x 4 is too tall.
                             ViewportCase{1024, 768, 320, 200, true, {192, 184, 640, 400}},
                             ViewportCase{960, 720, 320, 200, true, {160, 160, 640, 400}},
                             ViewportCase{320, 240, 320, 200, true, {0, 20, 320, 200}},  // 1 x 1
                             // 720x400: x factor n, y factor round(1.35 n).
                             // 1 x 1: 2 x 3 is too tall.
                             ViewportCase{1920, 1080, 720, 400, true, {600, 340, 720, 400}},
                             ViewportCase{1500, 1200, 720, 400, true, {30, 0, 1440, 1200}},  // 2 x 3
                             ViewportCase{2880, 2160, 720, 400, true, {0, 80, 2880, 2000}},  // 4 x 5
                             // Smaller than one whole step: the smooth fit instead.
                             ViewportCase{640, 480, 720, 400, true, {0, 0, 640, 480}},
                             ViewportCase{300, 300, 320, 200, true, {0, 37, 300, 225}}),
                         ViewportCaseName);

}  // namespace

namespace {

// The first window size: whole 320x240 steps that fit the display's usable area.
TEST(InitialWindowSize, ShrinksTheScaleUntilTheWindowFitsTheUsableArea) {
  const struct {
    int scale, usable_width, usable_height;
    WindowSize expected;
  } cases[] = {
      {3, 1920, 1050, {960, 720}},    // fits as asked
      {8, 1280, 1024, {1280, 960}},   // 2560x1920 asked: 4 steps fit
      {8, 1280, 984, {1280, 960}},    // a panel below: still 4
      {8, 1280, 959, {960, 720}},     // a pixel too short for 4
      {4, 1279, 1024, {960, 720}},    // a pixel too narrow for 4
      {8, 3840, 2160, {2560, 1920}},  // a 4K screen holds all 8
      {2, 640, 480, {640, 480}},      // exactly the usable area
      {1, 320, 240, {320, 240}},
      {1, 300, 400, {300, 225}},  // smaller than one step: the largest 4:3 that fits
      {3, 200, 100, {133, 100}},
      {3, 0, 0, {960, 720}},        // the usable area is unknown: as asked
      {0, 1920, 1080, {320, 240}},  // below 1: one step
      {2000000000, 1920, 1080, {1280, 960}},
      {2000000000, 0, 0, {20480, 15360}},  // no screen to fit: at most 64 steps
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " in " + std::to_string(c.usable_width) + "x" +
                 std::to_string(c.usable_height));
    const WindowSize got = InitialWindowSize(c.scale, c.usable_width, c.usable_height);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    if (c.usable_width > 0) {
      EXPECT_LE(got.width, c.usable_width);
      EXPECT_LE(got.height, c.usable_height);
    }
  }
}

}  // namespace
