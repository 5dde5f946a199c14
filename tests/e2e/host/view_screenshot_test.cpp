// View screenshots of headless runs: in sharp the indexed screenshot's pixels as blocks (mode
// 13h at 1600x1200 in 5 x 6 blocks), and in crt the picture at 4:3 where any view size puts
// it, black around; both taken at the same moment as --screenshot, also after the run's end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "host/capture/png_file.h"
#include "tests/support/run_process.h"

namespace {

// A run that writes the indexed screenshot and the view screenshot of one moment; it ends at
// `until` unless the extra arguments end it sooner (with `status`).
void TakeBoth(const char* program, const char* until, const char* moment, const std::vector<std::string>& extra,
              const std::string& dir, IndexedImage& indexed, RgbImage& view, int status = 124) {
  std::vector<std::string> argv = {program,
                                   "--headless",
                                   "--until",
                                   until,
                                   "--screenshot",
                                   std::string(moment) + ":" + dir + "/i.png",
                                   "--view-screenshot",
                                   std::string(moment) + ":" + dir + "/v.png"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  const ProcessResult run = RunProcess(argv);
  ASSERT_EQ(run.exit_status, status) << run.err;
  std::string error;
  ASSERT_TRUE(ReadIndexedPng(dir + "/i.png", indexed, error)) << error;
  ASSERT_TRUE(ReadRgbPng(dir + "/v.png", view, error)) << error;
}

TEST(ViewScreenshot, SharpIsTheDisplayedPictureInBlocksEachPixelTakenUnderItsCentre) {
  const struct {
    const char* name;
    const char* program;
    const char* moment;
    std::vector<std::string> keys;
    int status;
    int width;
    int height;
    // The frame's dot under view pixel (x, y).
    std::function<int(int x, int y)> dot;
  } cases[] = {
      // The intro's title in mode 13h: exactly 5 x 6 blocks.
      {"mode 13h", INTRO_BINARY, "3", {}, 124, 320, 200, [](int x, int y) { return (y / 6) * 320 + x / 5; }},
      // The DOS prompt's 720x400 dots: the dot under each pixel's centre.
      {"text",
       POLLER_BINARY,
       "0.2",
       {},
       124,
       720,
       400,
       [](int x, int y) { return ((2 * y + 1) * 400 / 2400) * 720 + (2 * x + 1) * 720 / 3200; }},
      // After the intro ended (Esc, then the credit line in text mode): the picture that stayed.
      {"after the end",
       INTRO_BINARY,
       "15",
       {"--keys", "1:down:esc"},
       0,
       720,
       400,
       [](int x, int y) { return ((2 * y + 1) * 400 / 2400) * 720 + (2 * x + 1) * 720 / 3200; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir("view-sharp");
    IndexedImage indexed;
    RgbImage view;
    std::vector<std::string> extra = {"--look", "sharp"};
    extra.insert(extra.end(), c.keys.begin(), c.keys.end());
    TakeBoth(c.program, c.status == 0 ? "20" : "4", c.moment, extra, dir, indexed, view, c.status);
    ASSERT_EQ(indexed.width, c.width);
    ASSERT_EQ(indexed.height, c.height);
    ASSERT_EQ(view.width, 1600);
    ASSERT_EQ(view.height, 1200);
    int wrong = 0;
    for (int y = 0; y < 1200; ++y) {
      for (int x = 0; x < 1600; ++x) {
        const uint8_t* colour = &indexed.palette[indexed.pixels[static_cast<size_t>(c.dot(x, y))] * 3];
        const uint8_t* pixel = &view.rgb[(static_cast<size_t>(y) * 1600 + x) * 3];
        if (pixel[0] != colour[0] || pixel[1] != colour[1] || pixel[2] != colour[2]) {
          if (wrong++ == 0) ADD_FAILURE() << "first differing pixel at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The intro's title (mode 13h) has its green bands across the whole width at the top and
// the bottom, below and above one black row: the picture's left and right edges are lit,
// so are its second frame rows from the top and the bottom, and everything outside is black.
TEST(ViewScreenshot, CrtPutsThePictureAtFourByThreeInAnyViewWithBlackAround) {
  const struct {
    const char* size;
    int width, height;
    int x, y, picture_width, picture_height;  // where the 4:3 picture lies
  } cases[] = {
      {"1000x600", 1000, 600, 100, 0, 800, 600},    // pillarboxed
      {"800x900", 800, 900, 0, 150, 800, 600},      // letterboxed
      {"1601x1200", 1601, 1200, 0, 0, 1600, 1200},  // an odd width: one column to spare
      {"161x101", 161, 101, 13, 0, 135, 101},       // near the smallest view
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string dir = MakeTempDir("view-crt");
    IndexedImage indexed;
    RgbImage view;
    TakeBoth(INTRO_BINARY, "4", "3", {"--look", "crt", "--view-size", c.size}, dir, indexed, view);
    ASSERT_EQ(view.width, c.width);
    ASSERT_EQ(view.height, c.height);
    const auto lit = [&view](int x, int y) {
      const uint8_t* pixel = &view.rgb[(static_cast<size_t>(y) * view.width + x) * 3];
      return pixel[0] + pixel[1] + pixel[2] > 0;
    };
    int lit_outside = 0;
    std::vector<bool> column_lit(static_cast<size_t>(c.width)), row_lit(static_cast<size_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.x && x < c.x + c.picture_width && y >= c.y && y < c.y + c.picture_height;
        if (!lit(x, y)) continue;
        if (!inside) ++lit_outside;
        column_lit[static_cast<size_t>(x)] = true;
        row_lit[static_cast<size_t>(y)] = true;
      }
    }
    EXPECT_EQ(lit_outside, 0);
    for (const int x : {c.x, c.x + c.picture_width - 1}) EXPECT_TRUE(column_lit[static_cast<size_t>(x)]) << x;
    const int second_row = 2 * c.picture_height / 200;  // in frame row 1 or 2
    for (const int y : {c.y + second_row, c.y + c.picture_height - 1 - second_row}) {
      EXPECT_TRUE(row_lit[static_cast<size_t>(y)]) << y;
    }
  }
}

// Without --look a view screenshot is crt, as the window starts: not the sharp picture.
TEST(ViewScreenshot, WithoutALookItIsDrawnLikeTheWindowStarts) {
  const std::string dir = MakeTempDir("view-default");
  IndexedImage indexed;
  RgbImage plain, crt, sharp;
  TakeBoth(INTRO_BINARY, "4", "3", {}, dir, indexed, plain);
  const std::string crt_dir = MakeTempDir("view-default-crt");
  TakeBoth(INTRO_BINARY, "4", "3", {"--look", "crt"}, crt_dir, indexed, crt);
  const std::string sharp_dir = MakeTempDir("view-default-sharp");
  TakeBoth(INTRO_BINARY, "4", "3", {"--look", "sharp"}, sharp_dir, indexed, sharp);
  EXPECT_TRUE(plain.rgb == crt.rgb);
  EXPECT_FALSE(plain.rgb == sharp.rgb);
}

}  // namespace
