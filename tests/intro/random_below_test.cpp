// The intro's pseudo-random generator: its recurrence and the range of its results.
#include <gtest/gtest.h>

#include <vector>

#include "intro/scenes.h"

namespace {

struct RandomCase {
  uint16_t bound;
  std::vector<uint16_t> first_values;  // from seed 0
};

TEST(RandomBelowTest, FirstValuesFromSeedZero) {
  const RandomCase cases[] = {
      {20, {0, 0, 17, 4, 5, 13, 6, 3}},
      {30, {0, 0, 25, 6, 8, 20, 9, 4}},
      {65535, {0, 2056, 56428, 13276}},
      {1, {0, 0, 0, 0}},
      {0, {0, 0, 0}},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bound " << c.bound);
    RandomSeed = 0;
    for (uint16_t expected : c.first_values) EXPECT_EQ(RandomBelow(c.bound), expected);
  }
}

TEST(RandomBelowTest, SeedFollowsTheRecurrenceWhateverTheBound) {
  RandomSeed = 0;
  RandomBelow(20);
  EXPECT_EQ(RandomSeed, 1u);
  RandomBelow(30);
  EXPECT_EQ(RandomSeed, 134775814u);
  RandomBelow(7);
  EXPECT_EQ(RandomSeed, 3698175007u);
}

// The top of the product is taken, not the low bits: the largest seed gives n - 1.
TEST(RandomBelowTest, LargestSeedGivesTheLargestValue) {
  constexpr uint32_t kSeedBeforeLargest = 0x4D60AE66u;  // (2^32 - 2) / 134775813 mod 2^32
  for (uint16_t bound : {uint16_t{2}, uint16_t{20}, uint16_t{30}, uint16_t{65535}}) {
    SCOPED_TRACE(testing::Message() << "bound " << bound);
    RandomSeed = kSeedBeforeLargest;
    EXPECT_EQ(RandomBelow(bound), bound - 1);
    EXPECT_EQ(RandomSeed, 0xFFFFFFFFu);
  }
}

}  // namespace
