// Input status 1 (3DAh) against emulated time, and the display's refresh rate, in both modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc/model/machine_time.h"
#include "pc/model/vga.h"
#include "pc/pc.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;
constexpr uint8_t kBlankingBit = 0x01;
constexpr int kLinesPerFrame = 449;

// Both modes scan 449 lines of 31.778 us; they differ in dot clock and dots per line.
struct ModeTiming {
  const char* name;
  uint8_t mode;
  double dot_clock_mhz;
  int line_dots;
  double refresh_hz;  // as the dot clock gives it
  double LineNs() const { return line_dots * 1000.0 / dot_clock_mhz; }
  double FrameNs() const { return kLinesPerFrame * LineNs(); }
};

constexpr ModeTiming kMode13h = {"Mode13h", 0x13, 25.175, 800, 25175000.0 / (449 * 800)};
constexpr ModeTiming kMode03h = {"Mode03h", 0x03, 28.322, 900, 28322000.0 / (449 * 900)};

void PrintTo(const ModeTiming& timing, std::ostream* out) { *out << timing.name; }

class InputStatusTest : public testing::TestWithParam<ModeTiming> {
 protected:
  void SetUp() override {
    host_ = &PowerOnForTest(NanosecondMachine());
    if (GetParam().mode != 0x03) BiosSetVideoMode(GetParam().mode);
    frame0_ns_ = g_machine.vga.epoch_ns;  // the mode set starts frame 0 at line 0
    host_->refresh_times_ns.clear();
  }

  // Time of a point `offset_ns` into `line` of `frame`.
  uint64_t TimeOf(int frame, int line, double offset_ns) const {
    const ModeTiming& t = GetParam();
    return frame0_ns_ + static_cast<uint64_t>(std::llround(frame * t.FrameNs() + line * t.LineNs() + offset_ns));
  }

  // The status register as the bus samples it at `time_ns` (the read itself takes about 1 us).
  static uint8_t StatusAt(uint64_t time_ns) {
    AdvanceClockTo(time_ns - PortReadNs());
    const uint8_t status = In(kInputStatus1);
    EXPECT_EQ(g_core.clock.now_ns, time_ns);
    return status;
  }

  RecordingHost* host_ = nullptr;
  uint64_t frame0_ns_ = 0;
};

std::string ModeName(const testing::TestParamInfo<ModeTiming>& info) { return info.param.name; }

struct StatusSample {
  int line;
  double offset_ns;  // into the line
  bool retrace;
  bool blanking;
};

// Line starts and ends around each edge, clear of it and at least one port access apart.
constexpr StatusSample kStatusSamples[] = {
    {0, 2000, false, false},                               // first pixels
    {0, 28000, false, true},                               // horizontal blanking of a visible line
    {200, 10000, false, false},                            // mid-screen
    {399, 10000, false, false},                            // last visible line
    {400, 10000, false, true},                             // below the picture
    {411, 30500, false, true},                             // the end of the line before the retrace
    {412, 300, true, true},                                // retrace begins
    {412, 20000, true, true},   {413, 30500, true, true},  // retrace ends with line 413
    {414, 300, false, true},    {441, 10000, false, true}, {448, 31400, false, true},  // the last line of the frame
};

TEST_P(InputStatusTest, RetraceAndBlankingBitsFollowTheScanLine) {
  for (int frame : {0, 1, 7}) {
    for (const StatusSample& s : kStatusSamples) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << ", line " << s.line << " + " << s.offset_ns << " ns");
      const uint8_t status = StatusAt(TimeOf(frame, s.line, s.offset_ns));
      EXPECT_EQ((status & kRetraceBit) != 0, s.retrace);
      EXPECT_EQ((status & kBlankingBit) != 0, s.blanking);
    }
  }
}

TEST_P(InputStatusTest, TightPollingLoopSeesEachRetraceOncePerFrame) {
  const ModeTiming& t = GetParam();
  const uint64_t end_ns = TimeOf(10, 224, 0);  // the middle of frame 10, before its retrace
  std::vector<uint64_t> rises;
  std::vector<int> samples_high;
  bool was_high = false;
  while (g_core.clock.now_ns < end_ns) {
    const bool high = (In(kInputStatus1) & kRetraceBit) != 0;
    if (high && !was_high) {
      rises.push_back(g_core.clock.now_ns);
      samples_high.push_back(0);
    }
    if (high) ++samples_high.back();
    was_high = high;
  }
  ASSERT_EQ(rises.size(), 10u);
  const double retrace_start_ns = 412 * t.LineNs();          // 13.092 ms into the frame
  const double poll_ns = static_cast<double>(PortReadNs());  // about 1 us
  for (size_t i = 0; i < rises.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "retrace " << i);
    const double into_frame = static_cast<double>(rises[i] - frame0_ns_) - static_cast<double>(i) * t.FrameNs();
    EXPECT_GE(into_frame, retrace_start_ns - 1);
    EXPECT_LE(into_frame, retrace_start_ns + poll_ns + 1);
    // Two lines of 31.778 us polled once a port read.
    EXPECT_GE(samples_high[i], static_cast<int>(2 * t.LineNs() / poll_ns));
    EXPECT_LE(samples_high[i], static_cast<int>(2 * t.LineNs() / poll_ns) + 1);
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(rises[i] - rises[i - 1]), t.FrameNs(), poll_ns);
    }
  }
}

TEST_P(InputStatusTest, RefreshesAreOneFramePeriodApart) {
  const ModeTiming& t = GetParam();
  AdvanceClockTo(TimeOf(101, 0, 0));
  const std::vector<uint64_t>& times = host_->refresh_times_ns;
  ASSERT_GE(times.size(), 100u);
  for (size_t i = 1; i < times.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "refresh " << i);
    EXPECT_NEAR(static_cast<double>(times[i] - times[i - 1]), 14268000, 1000);
  }
  const double mean_period_ns =
      static_cast<double>(times.back() - times.front()) / static_cast<double>(times.size() - 1);
  EXPECT_NEAR(mean_period_ns, t.FrameNs(), 2);
  EXPECT_NEAR(1e9 / mean_period_ns, t.refresh_hz, 0.00005);
}

INSTANTIATE_TEST_SUITE_P(Modes, InputStatusTest, testing::Values(kMode13h, kMode03h), ModeName);

struct PortCostCase {
  const char* name;
  bool write;
  uint16_t port;
};

// A port access waits as DOSBox's IO delay does: N/1024 cycles for a read and N/1365 for a
// write at N cycles a millisecond (about 1 us and 0.75 us), after the calling routine's own
// instructions (kDefaultCycles outside the cost table), whatever the port.
TEST(PortAccessTest, EveryPortAccessWaitsForTheIsaBus) {
  struct Machine {
    uint32_t cycles_per_ms;
    uint64_t read_ns, write_ns;
  };
  constexpr uint32_t kIn = kDefaultCycles[static_cast<int>(PlatformCall::kIn)];
  constexpr uint32_t kOut = kDefaultCycles[static_cast<int>(PlatformCall::kOut)];
  const Machine machines[] = {{1000000, 976 + kIn, 732 + kOut},            // a cycle a nanosecond
                              {8000, (7 + kIn) * 125, (5 + kOut) * 125}};  // cycles of 125 ns
  const PortCostCase cases[] = {
      {"input status", false, 0x3DA},     {"keyboard data", false, 0x60},     {"keyboard status", false, 0x64},
      {"DAC data read", false, 0x3C9},    {"DAC data write", true, 0x3C9},    {"DAC write index", true, 0x3C8},
      {"unused port read", false, 0x300}, {"unused port write", true, 0x300},
  };
  for (const Machine& machine : machines) {
    MachineConfig config;
    config.cycles_per_ms = machine.cycles_per_ms;
    PowerOnForTest(config);
    for (const PortCostCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(machine.cycles_per_ms));
      const uint64_t before = g_core.clock.now_ns;
      if (c.write) {
        Out(c.port, 0);
      } else {
        (void)In(c.port);
      }
      EXPECT_EQ(g_core.clock.now_ns - before, c.write ? machine.write_ns : machine.read_ns);
    }
  }
}

}  // namespace
