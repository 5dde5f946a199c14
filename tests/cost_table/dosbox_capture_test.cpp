// The analysis of DOSBox's capture on made-up frames: frame classes, passes, flashes, figures.
#include "cost_table/dosbox_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/capture/png_file.h"
#include "tests/support/run_process.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr Rgb kWhite = {255, 255, 255}, kBlack = {0, 0, 0}, kYellow = {255, 255, 0}, kGreen = {0, 255, 0};

// 256 RGB entries: entry 0, the lit values 129..254 in one colour, the rest black.
std::vector<uint8_t> Palette(Rgb entry0, Rgb lit) {
  std::vector<uint8_t> rgb(768, 0);
  for (int c = 0; c < 3; ++c) rgb[c] = entry0[c];
  for (int value = 129; value <= 254; ++value) {
    for (int c = 0; c < 3; ++c) rgb[value * 3 + c] = lit[c];
  }
  return rgb;
}

// Zero everywhere, and `lit_value` in the first `lit_rows` rows from row 26.
std::vector<uint8_t> Picture(uint8_t lit_value, int lit_rows) {
  std::vector<uint8_t> pixels(kCaptureWidth * kCaptureHeight, 0);
  for (int y = 26; y < 26 + lit_rows; ++y) {
    std::fill(pixels.begin() + y * kCaptureWidth, pixels.begin() + (y + 1) * kCaptureWidth, lit_value);
  }
  return pixels;
}

TEST(DosBoxCapture, ClassifiesFrames) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pixels, rgb;
    char expected;
  };
  const Case cases[] = {
      {"white entry 0 over empty lit rows", Picture(200, 40), Palette(kWhite, kYellow), 'F'},
      {"title: lit pixels yellow", Picture(200, 40), Palette(kBlack, kYellow), 'T'},
      {"greetings: lit pixels green", Picture(200, 40), Palette(kBlack, kGreen), 'G'},
      {"fade-in: lit pixels still black", Picture(200, 40), Palette(kBlack, kBlack), 'D'},
      {"empty band before the first greetings frame", Picture(0, 0), Palette(kBlack, kGreen), 'D'},
      {"white entry 0 that no lit-row pixel shows", Picture(200, 134), Palette(kWhite, kYellow), 'T'},
      {"band values only (63), no lit pixels", Picture(63, 40), Palette(kBlack, kYellow), 'D'},
      // Each component decides: magenta is no white, red with a little green no scene colour.
      {"magenta entry 0 over empty lit rows", Picture(200, 40), Palette({255, 0x80, 255}, kYellow), 'T'},
      {"lit pixels red with some green", Picture(200, 40), Palette(kBlack, {255, 0x1F, 0}), 'D'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyFrame(c.pixels.data(), c.rgb.data()), c.expected);
  }
}

TEST(DosBoxCapture, FindsPassesAndFlashesBetweenTheCapturesEnds) {
  struct Case {
    const char* name;
    std::string classes;
    std::vector<SceneRun> passes, flashes;
  };
  const Case cases[] = {
      // The first title pass has no flash before it and the last pass no flash after it.
      {"two passes, three flashes",
       "DDTTTFFGGGGDDFFFTTTTFGG",
       {{"greetings", 6}, {"title", 4}},
       {{"title", 2}, {"greetings", 3}, {"title", 1}}},
      {"a capture that starts and ends in a flash", "FFTTFGGF", {{"title", 2}, {"greetings", 2}}, {{"title", 1}}},
      {"no flash", "TTTT", {}, {}},
      {"one flash, no whole pass", "TTFFGG", {}, {{"title", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PassesAndFlashes found = FindPassesAndFlashes(c.classes);
    EXPECT_EQ(found.passes, c.passes);
    EXPECT_EQ(found.flashes, c.flashes);
  }
}

TEST(DosBoxCapture, FiguresFromPassesAndFlashes) {
  // 735 refreshes of 1/70.086 s for 201 frames at 20000 cycles per millisecond.
  PassesAndFlashes found;
  found.passes = {{"greetings", 734}, {"title", 736}};
  found.flashes = {{"title", 10}, {"greetings", 9}, {"title", 11}};
  const SpeedFigures result = Figures(20000, 70.086, found, 1.0);
  EXPECT_EQ(result.pass_refreshes, 735);
  EXPECT_NEAR(result.pass_seconds, 735 / 70.086, 5e-4);
  EXPECT_NEAR(result.fps, 201 / (735 / 70.086), 0.05);
  EXPECT_EQ(result.cycles_per_frame, std::llround(20000 * 1000.0 * 735 / 70.086 / 201));
  // A flash after the title is the greetings composition, and the other way round.
  EXPECT_EQ(result.greetings_flash_refreshes, 10.5);
  EXPECT_EQ(result.title_flash_refreshes, 9);
  EXPECT_EQ(result.title_composition_cycles, std::llround(20000 * 1000.0 * 9 / 70.086));
}

TEST(DosBoxCapture, ScreenshotSceneFromItsPalette) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> rgb;
    char expected;
  };
  const Case cases[] = {
      {"title palette", kCaptureWidth, kCaptureHeight, Palette(kBlack, kYellow), 'T'},
      {"greetings palette", kCaptureWidth, kCaptureHeight, Palette(kWhite, kGreen), 'G'},
      {"black palette", kCaptureWidth, kCaptureHeight, Palette(kBlack, kBlack), 0},
      {"text mode", 720, 400, Palette(kBlack, kYellow), 0},
  };
  // Through a PNG file, as DOSBox's screenshots come.
  const std::string path = MakeTempDir("dosbox_capture") + "/shot.png";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedImage image;
    image.width = c.width;
    image.height = c.height;
    image.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
    image.palette = c.rgb;
    std::string error;
    ASSERT_TRUE(WriteIndexedPng(path, image, error)) << error;
    IndexedImage read;
    ASSERT_TRUE(ReadIndexedPng(path, read, error)) << error;
    EXPECT_EQ(ScreenshotClass(read.width, read.height, read.palette), c.expected);
  }
}

}  // namespace
