// The monitor look measured as a viewer's eye (or a light meter) would: the picture's rows in
// linear light on flat fields, at the sizes people show it at.
#include "host/look/monitor_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "harness/busy_frame.h"

namespace {

// A flat field of one colour in mode 13h (320x200) or text mode's 720x400 dots.
std::unique_ptr<Frame> FlatFrame(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  auto frame = std::make_unique<Frame>();
  frame->width = static_cast<uint16_t>(width);
  frame->height = static_cast<uint16_t>(height);
  frame->mode = width == 320 ? 0x13 : 0x03;
  std::fill(frame->pixels, frame->pixels + width * height, uint8_t{7});
  frame->dac[7 * 3] = red;
  frame->dac[7 * 3 + 1] = green;
  frame->dac[7 * 3 + 2] = blue;
  return frame;
}

// A drawn picture, ARGB8888.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The linear light of one gun (16 red, 8 green, 0 blue) at a pixel, as the screen shows it.
  double Light(int x, int y, int shift) const { return std::pow(((At(x, y) >> shift) & 0xFF) / 255.0, 2.2); }
  // The mean light of a gun over a row's middle half (clear of any edge).
  double RowLight(int y, int shift) const {
    double sum = 0;
    for (int x = width / 4; x < 3 * width / 4; ++x) sum += Light(x, y, shift);
    return sum / (3 * width / 4 - width / 4);
  }
};

Picture Draw(const Frame& frame, Look look, int width, int height, MonitorPicture& monitor) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  monitor.Draw(frame, look, width, height, kArgb8888, reinterpret_cast<uint8_t*>(picture.pixels.data()), width * 4);
  return picture;
}

Picture Draw(const Frame& frame, Look look, int width, int height) {
  MonitorPicture monitor;
  return Draw(frame, look, width, height, monitor);
}

constexpr int kRed = 16;
constexpr int kGreen = 8;

// The median over the tube's lines of the darkest row's light over the brightest row's, for
// a size where every line gets whole rows.
double MedianGapRatio(const Picture& picture, int shift) {
  const int rows_per_line = picture.height / 400;
  std::vector<double> ratios;
  for (int line = 0; line < 400; ++line) {
    double darkest = 1e9, brightest = 0;
    for (int r = 0; r < rows_per_line; ++r) {
      const double light = picture.RowLight(line * rows_per_line + r, shift);
      darkest = std::min(darkest, light);
      brightest = std::max(brightest, light);
    }
    ratios.push_back(darkest / brightest);
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return ratios[ratios.size() / 2];
}

// The size of the row profile's component with `lines` periods over the picture's height.
double ProfileComponent(const Picture& picture, int lines, int shift) {
  std::complex<double> sum = 0;
  for (int y = 0; y < picture.height; ++y) {
    sum += picture.RowLight(y, shift) * std::polar(1.0, -2 * M_PI * lines * (y + 0.5) / picture.height);
  }
  return std::abs(sum) / picture.height;
}

double MeanLight(const Picture& picture, int shift) {
  double sum = 0;
  for (int y = 0; y < picture.height; ++y) sum += picture.RowLight(y, shift);
  return sum / picture.height;
}

TEST(MonitorLookLines, WhiteShowsTheTubesFourHundredLinesWithFaintGapsAndKeepsItsLight) {
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{720, 400}}) {
    SCOPED_TRACE(width);
    const auto white = FlatFrame(width, height, 63, 63, 63);
    const Picture picture = Draw(*white, Look::kCrt, 1600, 1200);
    const double gap = MedianGapRatio(picture, kGreen);
    EXPECT_GT(gap, 0.5);
    EXPECT_LT(gap, 0.95);
    const double at_400 = ProfileComponent(picture, 400, kGreen);
    EXPECT_GT(at_400, 0.02);
    EXPECT_LT(ProfileComponent(picture, 200, kGreen), at_400 / 10);
    const double kept = MeanLight(picture, kGreen);  // the flat field's light is 1
    EXPECT_GE(kept, 0.7);
    EXPECT_LE(kept, 1.1);
  }
}

TEST(MonitorLookLines, AWeakerGunDrawsNarrowerLines) {
  // Red at a third of full strength beside a full green gun; then at a third of full light.
  for (const uint8_t third : {uint8_t{21}, uint8_t{40}}) {
    SCOPED_TRACE(static_cast<int>(third));
    const auto frame = FlatFrame(320, 200, third, 63, 0);
    const Picture picture = Draw(*frame, Look::kCrt, 1600, 1200);
    EXPECT_LE(MedianGapRatio(picture, kRed), MedianGapRatio(picture, kGreen) - 0.1);
  }
}

TEST(MonitorLookLines, EveryDacLevelIsBrighterThanTheOneBelow) {
  for (const auto& [width, height] : {std::pair{1600, 1200}, std::pair{1440, 1080}, std::pair{960, 720}}) {
    SCOPED_TRACE(height);
    double previous = -1;
    MonitorPicture monitor;  // one layout for the 64 levels
    for (uint8_t level = 0; level < 64; ++level) {
      const auto grey = FlatFrame(320, 200, level, level, level);
      const double light = MeanLight(Draw(*grey, Look::kCrt, width, height, monitor), kGreen);
      EXPECT_GT(light, previous) << "level " << static_cast<int>(level);
      previous = light;
    }
  }
}

// The light of each tube line over its own share of the rows (a row split between two lines
// counts for each by the part of it that the line covers).
std::vector<double> LineLights(const Picture& picture) {
  std::vector<double> lights(400, 0.0);
  for (int y = 0; y < picture.height; ++y) {
    const double row = picture.RowLight(y, kGreen);
    const double top = static_cast<double>(y) * 400 / picture.height;
    const double bottom = static_cast<double>(y + 1) * 400 / picture.height;
    for (int line = static_cast<int>(top); line < 400 && line < bottom; ++line) {
      lights[static_cast<size_t>(line)] += row * (std::min<double>(bottom, line + 1) - std::max<double>(top, line));
    }
  }
  return lights;
}

TEST(MonitorLookLines, NoLineGetsMoreLightThanAnotherAtSizesThatAreNoMultiple) {
  for (const auto& [width, height] : {std::pair{1920, 1440}, std::pair{1440, 1080}, std::pair{1280, 960}}) {
    for (const uint8_t level : {uint8_t{63}, uint8_t{30}}) {
      SCOPED_TRACE(std::to_string(height) + " level " + std::to_string(level));
      const auto grey = FlatFrame(320, 200, level, level, level);
      const std::vector<double> lights = LineLights(Draw(*grey, Look::kCrt, width, height));
      const auto [least, most] = std::minmax_element(lights.begin(), lights.end());
      EXPECT_LE(*most, *least * 1.05);
    }
  }
}

TEST(MonitorLookLines, BelowTwoRowsALineThereIsNoLinePattern) {
  for (const auto& [width, height] : {std::pair{960, 720}, std::pair{640, 480}}) {
    SCOPED_TRACE(height);
    const auto white = FlatFrame(320, 200, 63, 63, 63);
    const Picture picture = Draw(*white, Look::kCrt, width, height);
    double least = 1e9, most = 0;
    for (int y = 0; y < height; ++y) {
      least = std::min(least, picture.RowLight(y, kGreen));
      most = std::max(most, picture.RowLight(y, kGreen));
    }
    EXPECT_LE(most, least * 1.05);
  }
}

TEST(MonitorLookSharp, ModeThirteenAtSixteenHundredIsFiveBySixBlocksOfTheDacsColours) {
  const auto frame = BusyFrame(320, 200);
  const Picture picture = Draw(*frame, Look::kSharp, 1600, 1200);
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      const uint8_t* dac = frame->dac + frame->pixels[(y / 6) * 320 + x / 5] * 3;
      const auto eight_bit = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
      const uint32_t expected = 0xFF000000u | eight_bit(dac[0]) << 16 | eight_bit(dac[1]) << 8 | eight_bit(dac[2]);
      ASSERT_EQ(picture.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST(MonitorLookPass, RowsDrawnInPiecesAndFramesDrawnInTurnMatchOneWholeDraw) {
  for (const Look look : {Look::kCrt, Look::kSharp}) {
    for (const auto& [width, height] : {std::pair{320, 200}, std::pair{720, 400}}) {
      for (const auto& [out_width, out_height] : {std::pair{1600, 1200}, std::pair{1440, 1080}, std::pair{333, 250}}) {
        SCOPED_TRACE(std::string(LookName(look)) + " " + std::to_string(width) + " at " + std::to_string(out_height));
        const auto busy = BusyFrame(width, height);
        const Picture whole = Draw(*busy, look, out_width, out_height);
        // The same object, after another frame of another mode, drawn in three pieces.
        MonitorPicture monitor;
        std::vector<uint32_t> pieces(static_cast<size_t>(out_width) * out_height, 0);
        const auto other = FlatFrame(width == 320 ? 720 : 320, width == 320 ? 400 : 200, 10, 20, 30);
        monitor.Draw(*other, look, out_width, out_height, kArgb8888, reinterpret_cast<uint8_t*>(pieces.data()),
                     out_width * 4);
        monitor.Prepare(*busy, look, out_width, out_height, kArgb8888);
        uint8_t* out = reinterpret_cast<uint8_t*>(pieces.data());
        monitor.DrawRows(out_height / 3, out_height, out, out_width * 4);
        monitor.DrawRows(0, 7, out, out_width * 4);
        monitor.DrawRows(7, out_height / 3, out, out_width * 4);
        EXPECT_TRUE(pieces == whole.pixels);
      }
    }
  }
}

TEST(MonitorLookPass, AnEmptyFrameLeavesThePictureAlone) {
  Frame empty;
  std::vector<uint32_t> pixels(16 * 12, 0x12345678u);
  MonitorPicture monitor;
  monitor.Draw(empty, Look::kCrt, 16, 12, kArgb8888, reinterpret_cast<uint8_t*>(pixels.data()), 16 * 4);
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0x12345678u; }));
}

TEST(MonitorLookNames, NamesTheTwoLooksAndNothingElse) {
  Look look = Look::kSharp;
  EXPECT_TRUE(LookFromName("crt", look));
  EXPECT_EQ(look, Look::kCrt);
  EXPECT_TRUE(LookFromName("sharp", look));
  EXPECT_EQ(look, Look::kSharp);
  for (const char* other : {"", "CRT", "crt ", "soft"}) EXPECT_FALSE(LookFromName(other, look)) << other;
  EXPECT_STREQ(LookName(Look::kCrt), "crt");
  EXPECT_STREQ(LookName(Look::kSharp), "sharp");
}

}  // namespace
