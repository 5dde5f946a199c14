// The CPU's cycles as emulated time: added up and turned into nanoseconds without drift, with
// device events still run at their own times, and scaled by the machine's speed.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kScratch = 0x2000;

MachineConfig MachineOf(uint32_t cycles_per_ms, uint32_t speed_percent = 100) {
  MachineConfig config;
  config.cycles_per_ms = cycles_per_ms;
  config.speed_percent = speed_percent;
  return config;
}

// A million reads of 3 cycles: 3000000 cycles, whatever fraction of a nanosecond each one is.
TEST(ClockTest, CyclesTurnIntoTimeWithoutDrift) {
  struct Case {
    uint32_t cycles_per_ms, speed_percent;
    uint64_t expected_ns;
  };
  const Case cases[] = {
      {3000, 100, 1000000000},  // 3000000 / 3000 ms
      {88700, 100, 33821871},   // 3000000 / 88700 ms, 33.8218715 ms
      {8000, 50, 750000000},    // half of 8000 a millisecond
      {8000, 400, 93750000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cycles_per_ms << " cycles a ms at " << c.speed_percent << "%");
    PowerOnForTest(MachineOf(c.cycles_per_ms, c.speed_percent));
    const uint64_t start_ns = NowNs();
    for (int i = 0; i < 1000000; ++i) (void)PeekByte(kScratch, static_cast<uint16_t>(i));
    static_assert(kDefaultCycles[static_cast<int>(PlatformCall::kPeekByte)] == 3, "a read outside the cost table");
    EXPECT_EQ(NowNs() - start_ns, c.expected_ns);
  }
}

// Refreshes that fall due while the CPU works come at their own time, not at the next call
// that someone could observe: a loop of reads alone meets them (only a routine whose stated
// costs say so, the renderer's pixel loop, leaves them to its next device access).
TEST(ClockTest, RefreshesComeOnTimeWhileTheCpuWorks) {
  RecordingHost& host = PowerOnForTest(MachineOf(3000));
  const uint64_t first_refresh_ns = g_machine.vga.next_refresh_ns;
  while (host.refresh_times_ns.size() < 3) (void)PeekByte(kScratch, 0);
  EXPECT_EQ(host.refresh_times_ns[0], first_refresh_ns);
  for (size_t i = 1; i < host.refresh_times_ns.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(host.refresh_times_ns[i] - host.refresh_times_ns[i - 1]),
                static_cast<double>(FramePeriodNs()), 1);
  }
  // The refresh ran before the read that crossed its time ended: less than one read late.
  EXPECT_LT(NowNs() - host.refresh_times_ns.back(), 4 * 1000000 / 3000 + 1);
}

}  // namespace
