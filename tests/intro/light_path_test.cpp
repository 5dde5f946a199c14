// The light's 174 path entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "intro/bump_renderer.h"

namespace {

// Checks the two tables BuildLightPath fills, with the path rebuilt before each test. X follows a
// cosine about 160 and Y a sine about 100, both with amplitude 66 but with the index divided by 23
// and by 13. Picked entries, the formula at each index and the extremes are compared.
class LightPathTest : public testing::Test {
 protected:
  void SetUp() override {
    // Leftovers must not show through: every entry is computed anew.
    std::fill(std::begin(LightPathX), std::end(LightPathX), int16_t{-1});
    // -1 lies outside both ranges, 94..226 and 34..166, so an entry left unwritten cannot match.
    std::fill(std::begin(LightPathY), std::end(LightPathY), int16_t{-1});
    BuildLightPath();
  }
};

TEST_F(LightPathTest, KnownEntries) {
  struct Row {
    int index;
    int16_t x;
    int16_t y;
  };
  const Row rows[] = {{0, 226, 100},   {1, 226, 105},   {2, 226, 110},  {19, 205, 166}, {29, 180, 152},
                      {30, 177, 149},  {37, 157, 119},  {60, 103, 34},  {70, 94, 48},   {100, 136, 165},
                      {118, 187, 122}, {172, 184, 141}, {173, 182, 145}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(LightPathX[row.index], row.x);
    EXPECT_EQ(LightPathY[row.index], row.y);
  }
}

// Double precision rounded half away from zero; no entry lies near a half.
TEST_F(LightPathTest, EveryEntryMatchesTheCurve) {
  for (int i = 0; i < kLightPathLength; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(LightPathX[i], std::lround(160.0 + 66.0 * std::cos(i / 23.0)));
    EXPECT_EQ(LightPathY[i], std::lround(100.0 + 66.0 * std::sin(i / 13.0)));
  }
}

TEST_F(LightPathTest, StaysOnScreen) {
  const auto [min_x, max_x] = std::minmax_element(std::begin(LightPathX), std::end(LightPathX));
  const auto [min_y, max_y] = std::minmax_element(std::begin(LightPathY), std::end(LightPathY));
  // The limits are 160 - 66, 160 + 66, 100 - 66 and 100 + 66. X is lowest near entry 72 (23 * pi),
  // well inside the table.
  EXPECT_EQ(*min_x, 94);
  EXPECT_EQ(*max_x, 226);
  EXPECT_EQ(*min_y, 34);
  EXPECT_EQ(*max_y, 166);
}

}  // namespace
