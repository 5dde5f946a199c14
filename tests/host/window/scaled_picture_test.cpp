// The window's own scaling: every output pixel comes from the source pixel under it, each
// source row and column gets an even share of the output, and nothing outside the rows'
// width is written.
#include "host/window/scaled_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ScaleCase {
  int width, height;          // the frame
  int out_width, out_height;  // the picture on the screen
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height;
}

constexpr uint32_t kUntouched = 0xDEADBEEF;

// Scales a frame whose index at (x, y) is `index(x, y)` (with a grey palette, index i giving
// 0xFF000000 | i * 0x010101) and returns, per output pixel, the index it shows.
template <typename Index>
std::vector<int> ScaledIndices(const ScaleCase& c, Index index) {
  std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) pixels[static_cast<size_t>(y) * c.width + x] = static_cast<uint8_t>(index(x, y));
  }
  uint32_t colors[256];
  for (uint32_t i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i * 0x010101u;
  const int padded = c.out_width + 3;  // a pitch wider than the row, as textures have
  std::vector<uint32_t> out(static_cast<size_t>(padded) * c.out_height, kUntouched);
  WriteScaledPicture(pixels.data(), c.width, c.height, colors, reinterpret_cast<uint8_t*>(out.data()), c.out_width,
                     c.out_height, padded * 4);
  std::vector<int> shown;
  for (int y = 0; y < c.out_height; ++y) {
    for (int x = 0; x < padded; ++x) {
      const uint32_t value = out[static_cast<size_t>(y) * padded + x];
      if (x >= c.out_width) {
        EXPECT_EQ(value, kUntouched) << "written past the row at (" << x << ", " << y << ")";
        continue;
      }
      EXPECT_EQ(value >> 24, 0xFFu);
      EXPECT_EQ(value & 0xFFFFFF, (value & 0xFF) * 0x010101u) << "not a palette colour";
      shown.push_back(static_cast<int>(value & 0xFF));
    }
  }
  return shown;
}

// The source line (column or row) each output line shows, and whether the whole picture
// agrees with it.
std::vector<int> SourceLines(const ScaleCase& c, bool columns) {
  const auto low = ScaledIndices(c, [&](int x, int y) { return (columns ? x : y) & 0xFF; });
  const auto high = ScaledIndices(c, [&](int x, int y) { return (columns ? x : y) >> 8; });
  const int lines = columns ? c.out_width : c.out_height;
  std::vector<int> source(static_cast<size_t>(lines), -1);
  for (int y = 0; y < c.out_height; ++y) {
    for (int x = 0; x < c.out_width; ++x) {
      const size_t i = static_cast<size_t>(y) * c.out_width + x;
      const int line = columns ? x : y;
      const int from = low[i] + 256 * high[i];
      if (source[static_cast<size_t>(line)] == -1) source[static_cast<size_t>(line)] = from;
      EXPECT_EQ(from, source[static_cast<size_t>(line)]) << "output " << (columns ? "column " : "row ") << line;
    }
  }
  return source;
}

// `source[i]` for each of the output lines: in order, from the first source line to the
// last, each source line shown on floor or ceil of out/in output lines when enlarging, and
// when reducing, the source lines skipped between two shown ones evenly spread.
void ExpectEvenShare(const std::vector<int>& source, int in, const char* axis) {
  SCOPED_TRACE(axis);
  const int out = static_cast<int>(source.size());
  ASSERT_FALSE(source.empty());
  if (out >= in) {
    EXPECT_EQ(source.front(), 0);
    EXPECT_EQ(source.back(), in - 1);
  } else {  // the lines left out at the edges are no more than those between
    EXPECT_LE(source.front(), in / out);
    EXPECT_GE(source.back(), in - 1 - in / out);
  }
  for (size_t i = 1; i < source.size(); ++i) ASSERT_GE(source[i], source[i - 1]) << "line " << i;
  if (out >= in) {
    std::vector<int> share(static_cast<size_t>(in), 0);
    for (int line : source) ++share[static_cast<size_t>(line)];
    const auto [fewest, most] = std::minmax_element(share.begin(), share.end());
    EXPECT_EQ(*fewest, out / in);
    EXPECT_EQ(*most, (out + in - 1) / in);
  } else {
    int smallest_step = in, largest_step = 0;
    for (size_t i = 1; i < source.size(); ++i) {
      smallest_step = std::min(smallest_step, source[i] - source[i - 1]);
      largest_step = std::max(largest_step, source[i] - source[i - 1]);
    }
    EXPECT_EQ(smallest_step, in / out);
    EXPECT_EQ(largest_step, (in + out - 1) / out);
  }
}

class ScaledPictureTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaledPictureTest, EachSourceLineGetsAnEvenShareInOrder) {
  const ScaleCase& c = GetParam();
  ExpectEvenShare(SourceLines(c, true), c.width, "columns");
  ExpectEvenShare(SourceLines(c, false), c.height, "rows");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledPictureTest,
                         testing::Values(ScaleCase{320, 200, 960, 720}, ScaleCase{320, 200, 640, 480},
                                         ScaleCase{320, 200, 320, 240}, ScaleCase{320, 200, 320, 200},
                                         ScaleCase{320, 200, 1440, 1080}, ScaleCase{720, 400, 960, 720},
                                         ScaleCase{720, 400, 320, 240}, ScaleCase{320, 200, 213, 160}),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                           const ScaleCase& c = info.param;
                           return std::to_string(c.width) + "x" + std::to_string(c.height) + "_to_" +
                                  std::to_string(c.out_width) + "x" + std::to_string(c.out_height);
                         });

}  // namespace
