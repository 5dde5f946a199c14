// What a platform call costs: the figure that the program routine making it states, the
// platform operation alone from anywhere else, and when the events due in it run.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "pc/model/cost_table.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/pc.h"
#include "tests/pc/model/routine_costs.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kScratch = 0x2000;

uint64_t Default(PlatformCall call) { return kDefaultCycles[static_cast<int>(call)]; }

// On a machine of one cycle a nanosecond, the time an action takes is the cycles it is charged.
TEST(RoutineCostTest, EachCallChargesTheFigureOfTheRoutineThatMakesIt) {
  PowerOnForTest(NanosecondMachine());
  const uint64_t port_read = g_machine.clock.port_read_cycles;
  const uint64_t port_write = g_machine.clock.port_write_cycles;
  struct Case {
    const char* name;
    std::function<void()> action;
    uint64_t cycles;
  };
  const Case cases[] = {
      {"a program routine's read", [] { (void)ReadOnce(kScratch, 0); }, kReadCost.cycles},
      {"a routine called in between charges its own figure", [] { (void)ReadAroundInner(kScratch, 0); },
       2 * kReadCost.cycles + kInnerReadCost.cycles},
      {"each call of a routine its own figure", [] { (void)StoreAndRead(kScratch, 0, 1); },
       kStoreCost.cycles + kReadCost.cycles},
      {"a fill: the figure and a cycle a dword", [] { FillFrom(kScratch, 100); }, kFillCost.cycles + 100},
      {"a port read: the figure and the port delay", [] { (void)ReadPort(0x3DA); }, kPortReadCost.cycles + port_read},
      {"an x87 call", [] { (void)SineOf(1.0); }, kSineCost.cycles},
      {"a read from a test", [] { (void)PeekByte(kScratch, 0); }, Default(PlatformCall::kPeekByte)},
      {"a store from a test", [] { PokeByte(kScratch, 0, 1); }, Default(PlatformCall::kPokeByte)},
      {"a word store from a test", [] { PokeWord(kScratch, 0, 1); }, Default(PlatformCall::kPokeWord)},
      {"a fill from a test", [] { FillDwords(kScratch, 0, 0, 100); }, Default(PlatformCall::kFillDwords) + 100},
      {"a copy from a test", [] { CopyDwords(kScratch, 0, 0x3000, 0, 100); }, Default(PlatformCall::kCopyDwords) + 100},
      {"a port read from a test", [] { (void)In(0x3DA); }, Default(PlatformCall::kIn) + port_read},
      {"a port write from a test", [] { Out(0x3C8, 0); }, Default(PlatformCall::kOut) + port_write},
      {"a sine from a test", [] { (void)Sine(1.0); }, Default(PlatformCall::kSine)},
      {"a cosine from a test", [] { (void)Cosine(1.0); }, Default(PlatformCall::kCosine)},
      {"a rounding from a test", [] { (void)RoundHalfAway(1.5); }, Default(PlatformCall::kRoundHalfAway)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t start_ns = NowNs();
    c.action();
    EXPECT_EQ(NowNs() - start_ns, c.cycles);
  }
}

// A refresh that falls due in a loop whose routine leaves events to its next device access
// runs at that access, at its own time; in any other loop it runs before the call that
// crosses its time ends.
TEST(RoutineCostTest, DueEventsWaitForTheNextDeviceAccessOnlyWhereTheRoutineSaysSo) {
  struct Case {
    const char* name;
    std::function<void(uint32_t reads)> loop;
    uint64_t read_cycles;
    bool waits;
  };
  const Case cases[] = {
      {"a loop that leaves them", [](uint32_t reads) { ReadLazily(kScratch, reads); }, kLazyReadCost.cycles, true},
      {"a loop that does not",
       [](uint32_t reads) {
         for (uint32_t i = 0; i < reads; ++i) (void)ReadOnce(kScratch, 0);
       },
       kReadCost.cycles, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost& host = PowerOnForTest(NanosecondMachine());
    const uint64_t refresh_ns = g_machine.vga.next_refresh_ns;
    const uint64_t start_ns = NowNs();
    ASSERT_LT(start_ns, refresh_ns);
    // Past the refresh by a few reads, short of the one after it.
    c.loop(static_cast<uint32_t>((refresh_ns - start_ns) / c.read_cycles + 3));
    EXPECT_EQ(host.refresh_times_ns.size(), c.waits ? 0u : 1u);
    (void)In(0x3DA);
    ASSERT_EQ(host.refresh_times_ns.size(), 1u);
    EXPECT_EQ(host.refresh_times_ns[0], refresh_ns);
  }
}

}  // namespace
