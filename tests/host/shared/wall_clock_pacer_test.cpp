// The pacing of the window and the page: wait while the emulation is ahead, drop a debt over 100 ms.
#include "host/shared/wall_clock_pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMs = 1000000;

TEST(WallClockPacerTest, WaitsUntilTheWallClockReachesTheRefresh) {
  WallClockPacer pacer;
  pacer.Anchor(0, 5000 * kMs);
  EXPECT_EQ(pacer.WaitNs(14 * kMs, 5000 * kMs), 14 * kMs);
  EXPECT_EQ(pacer.WaitNs(28 * kMs, 5020 * kMs), 8 * kMs);
  EXPECT_EQ(pacer.WaitNs(28 * kMs, 5028 * kMs), 0u);
}

TEST(WallClockPacerTest, CatchesUpASmallDebtWithoutWaiting) {
  WallClockPacer pacer;
  pacer.Anchor(0, 0);
  EXPECT_EQ(pacer.WaitNs(10 * kMs, 60 * kMs), 0u);  // 50 ms behind: kept
  EXPECT_EQ(pacer.WaitNs(40 * kMs, 60 * kMs), 0u);  // still behind by 20 ms
  EXPECT_EQ(pacer.WaitNs(80 * kMs, 60 * kMs), 20 * kMs);
}

TEST(WallClockPacerTest, KeepsADebtOfExactlyTheLimit) {
  WallClockPacer pacer;
  pacer.Anchor(0, 0);
  EXPECT_EQ(pacer.WaitNs(10 * kMs, 10 * kMs + kMaxPacingDebtNs), 0u);
  EXPECT_EQ(pacer.WaitNs(30 * kMs, 10 * kMs + kMaxPacingDebtNs), 0u);  // not re-anchored
}

TEST(WallClockPacerTest, DropsADebtOverTheLimit) {
  WallClockPacer pacer;
  pacer.Anchor(0, 0);
  EXPECT_EQ(pacer.WaitNs(10 * kMs, 250 * kMs), 0u);  // 240 ms behind: re-anchored here
  EXPECT_EQ(pacer.WaitNs(24 * kMs, 250 * kMs), 14 * kMs);
}

TEST(WallClockPacerTest, StartsOverWhenEmulatedTimeGoesBack) {
  WallClockPacer pacer;
  pacer.Anchor(100 * kMs, 0);
  EXPECT_EQ(pacer.WaitNs(50 * kMs, 10 * kMs), 0u);
  EXPECT_EQ(pacer.WaitNs(64 * kMs, 10 * kMs), 14 * kMs);
}

}  // namespace
