// A picture drawn in bands on several threads is the picture drawn in one pass: no row is
// left out or drawn twice, and a row the look copies from an earlier one finds it drawn
// whichever band it falls in.
#include "host/look/row_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "harness/busy_frame.h"
#include "host/look/monitor_look.h"

namespace {

// Each case draws one busy frame twice, whole with MonitorPicture::Draw and in bands through
// RowThreads::Run, and compares the two pixel by pixel. For the bands, Prepare runs once before
// Run, and then the bands call DrawRows on that same object, each for its own rows. A counter for
// each row shows that Run hands it out exactly once. The last test leaves out the drawing and
// reuses one RowThreads for 200 runs, so that state left over from one run would show in a later
// one.
struct BandCase {
  Look look;
  int frame_width;
  int width, height;
  int bands;
};

void PrintTo(const BandCase& c, std::ostream* out) {
  *out << LookName(c.look) << " " << c.frame_width << " wide at " << c.width << "x" << c.height << " in " << c.bands
       << " bands";
}

class RowThreadsTest : public testing::TestWithParam<BandCase> {};

TEST_P(RowThreadsTest, DrawsThePictureOfOnePass) {
  const BandCase& c = GetParam();
  const auto frame = BusyFrame(c.frame_width, c.frame_width == 320 ? 200 : 400);
  // Counted in pixels, while the draw calls take bytes: a width of 40 gives a pitch of 45 pixels,
  // or 180 bytes.
  const int pitch = c.width + 5;  // wider than the row, as textures are
  std::vector<uint32_t> whole(static_cast<size_t>(pitch) * c.height, 0);
  MonitorPicture one_pass;
  one_pass.Draw(*frame, c.look, c.width, c.height, kArgb8888, reinterpret_cast<uint8_t*>(whole.data()), pitch * 4);

  RowThreads threads(4);
  MonitorPicture banded;
  banded.Prepare(*frame, c.look, c.width, c.height, kArgb8888);
  std::vector<uint32_t> split(whole.size(), 0);
  // Atomic because the bands may run at the same time: a row given to two of them must count as 2,
  // not lose an increment.
  std::vector<std::atomic<int>> drawn(static_cast<size_t>(c.height));
  threads.Run(c.height, c.bands, [&](int first_row, int end_row) {
    for (int y = first_row; y < end_row; ++y) ++drawn[static_cast<size_t>(y)];
    banded.DrawRows(first_row, end_row, reinterpret_cast<uint8_t*>(split.data()), pitch * 4);
  });
  // Run must not return before its bands are done; a row still waiting would read 0 here.
  for (int y = 0; y < c.height; ++y) ASSERT_EQ(drawn[static_cast<size_t>(y)].load(), 1) << "row " << y;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const size_t i = static_cast<size_t>(y) * pitch + x;
      ASSERT_EQ(split[i], whole[i]) << "at (" << x << ", " << y << ")";
    }
  }
}

// 1441 rows do not divide evenly: 4 * 360 + 1 and 3 * 480 + 1, so these bands cannot all be the
// same height.
INSTANTIATE_TEST_SUITE_P(
    Bands, RowThreadsTest,
    testing::Values(BandCase{Look::kCrt, 320, 2880, 2160, 4}, BandCase{Look::kCrt, 720, 2880, 2160, 3},
                    BandCase{Look::kCrt, 320, 1921, 1441, 4}, BandCase{Look::kCrt, 720, 1600, 1200, 2},
                    BandCase{Look::kSharp, 320, 2880, 2160, 4}, BandCase{Look::kSharp, 720, 1921, 1441, 3},
                    // More bands than rows: the empty ones draw nothing.
                    BandCase{Look::kCrt, 320, 40, 3, 4}),
    [](const testing::TestParamInfo<BandCase>& info) {
      const BandCase& c = info.param;
      return std::string(LookName(c.look)) + "_" + std::to_string(c.frame_width) + "_at_" + std::to_string(c.width) +
             "x" + std::to_string(c.height) + "_" + std::to_string(c.bands) + "_bands";
    });

TEST(RowThreads, DrawsPictureAfterPictureWithAnyCountOfBands) {
  RowThreads threads(4);
  for (int picture = 0; picture < 200; ++picture) {
    // Goes 1, 2, 3, 4, 1 and so on, so a run may have more bands than the one before it or fewer.
    const int bands = 1 + picture % 4;
    // 97 rows leave a remainder for 2, 3 and 4 bands, for example 4 * 24 + 1.
    std::vector<std::atomic<int>> drawn(97);
    threads.Run(97, bands, [&](int first_row, int end_row) {
      for (int y = first_row; y < end_row; ++y) ++drawn[static_cast<size_t>(y)];
    });
    for (size_t y = 0; y < drawn.size(); ++y) ASSERT_EQ(drawn[y].load(), 1) << "picture " << picture << ", row " << y;
  }
}

}  // namespace
