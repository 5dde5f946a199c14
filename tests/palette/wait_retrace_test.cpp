// WaitRetrace against the emulated display's timing, in both 400-line modes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "palette/palette.h"
#include "palette/palette_costs.h"
#include "pc/model/machine_time.h"
#include "tests/palette/display_schedule.h"
#include "tests/support/test_machine.h"

namespace {

// Moments at which WaitRetrace is called, placed around the edges of one retrace, where waiting
// for the wrong one would show.
enum class CallPoint {
  kFrameStart,         // line 0
  kBeforeRetrace,      // 50 us before the retrace begins
  kRetraceStart,       // the very nanosecond bit 3 becomes set
  kInsideRetrace,      // 30 us into it
  kRetraceLastMicros,  // 2 us before it ends
  kAfterRetrace,       // 5 us after it ended
};

struct WaitCase {
  const char* name;
  uint8_t mode;
  CallPoint point;
  uint64_t frames_ahead;  // 0: this frame's retrace; 1: the next frame's
};

void PrintTo(const WaitCase& test, std::ostream* os) { *os << test.name; }

constexpr uint64_t kFrame = 3;  // a frame well after the mode's start

class WaitRetraceTest : public testing::TestWithParam<WaitCase> {
 protected:
  void SetUp() override {
    PowerOn(NanosecondMachine(), &host_);
    if (GetParam().mode != 0x03) BiosSetVideoMode(GetParam().mode);
  }

  DacSamplingHost host_;
};

// Turns a call point into a clock time within frame kFrame of the given schedule, which must be
// that of the mode under test.
uint64_t CallTime(const DisplaySchedule& schedule, CallPoint point) {
  switch (point) {
    case CallPoint::kFrameStart: return schedule.NsAtDot(kFrame * schedule.DotsPerFrame());
    case CallPoint::kBeforeRetrace: return schedule.RetraceStartNs(kFrame) - 50000;
    case CallPoint::kRetraceStart: return schedule.RetraceStartNs(kFrame);
    case CallPoint::kInsideRetrace: return schedule.RetraceStartNs(kFrame) + 30000;
    case CallPoint::kRetraceLastMicros: return schedule.RetraceEndNs(kFrame) - 2000;
    case CallPoint::kAfterRetrace: return schedule.RetraceEndNs(kFrame) + 5000;
  }
  // Not reached for the enumerators above. A new one without a case would yield 0, which the
  // test's check against the clock rejects once time has passed.
  return 0;
}

TEST_P(WaitRetraceTest, ReturnsAtTheStartOfTheRightRetrace) {
  const WaitCase& test = GetParam();
  const DisplaySchedule schedule = DisplaySchedule::Current();
  const uint64_t call_ns = CallTime(schedule, test.point);
  // The call point must still lie ahead, or the wait would begin at another moment than the case
  // names.
  ASSERT_GE(call_ns, g_core.clock.now_ns);
  AdvanceClockTo(call_ns);

  WaitRetrace();

  const uint64_t returned_ns = g_machine.clock.now_ns;
  // The cost of one status read is the resolution of the wait: the retrace can begin just after a
  // poll and is then noticed by the next one.
  const uint64_t poll_ns = PortReadNs(kWaitRetraceRead);
  const uint64_t expected_start = schedule.RetraceStartNs(kFrame + test.frames_ahead);
  // The last poll saw bit 3 set; the one before it saw it clear.
  EXPECT_TRUE(schedule.InRetrace(returned_ns));
  // One poll earlier the display was still outside the retrace, so the wait ended on the first
  // read that could see it.
  EXPECT_FALSE(schedule.InRetrace(returned_ns - poll_ns));
  EXPECT_GE(returned_ns, expected_start);
  // A later return would mean a missed poll or more clocked work after the last one.
  EXPECT_LT(returned_ns, expected_start + poll_ns);
}

// Only the two points before the retrace expect the one of the same frame. At its very start bit 3
// is already set, so the wait has to see it clear first and ends a frame later, just as it does
// from inside the retrace.
INSTANTIATE_TEST_SUITE_P(BothModes, WaitRetraceTest,
                         testing::Values(WaitCase{"TextFromFrameStart", 0x03, CallPoint::kFrameStart, 0},
                                         WaitCase{"TextBeforeRetrace", 0x03, CallPoint::kBeforeRetrace, 0},
                                         WaitCase{"TextAtRetraceStart", 0x03, CallPoint::kRetraceStart, 1},
                                         WaitCase{"TextInsideRetrace", 0x03, CallPoint::kInsideRetrace, 1},
                                         WaitCase{"TextAtRetraceEnd", 0x03, CallPoint::kRetraceLastMicros, 1},
                                         WaitCase{"TextAfterRetrace", 0x03, CallPoint::kAfterRetrace, 1},
                                         WaitCase{"GraphicsFromFrameStart", 0x13, CallPoint::kFrameStart, 0},
                                         WaitCase{"GraphicsBeforeRetrace", 0x13, CallPoint::kBeforeRetrace, 0},
                                         WaitCase{"GraphicsAtRetraceStart", 0x13, CallPoint::kRetraceStart, 1},
                                         WaitCase{"GraphicsInsideRetrace", 0x13, CallPoint::kInsideRetrace, 1},
                                         WaitCase{"GraphicsAtRetraceEnd", 0x13, CallPoint::kRetraceLastMicros, 1},
                                         WaitCase{"GraphicsAfterRetrace", 0x13, CallPoint::kAfterRetrace, 1}),
                         [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// Each call returns with the retrace still under way, so the next one must let it pass before
// waiting; otherwise several calls would return within the same frame.
TEST(WaitRetraceSequenceTest, BackToBackCallsReturnOnceAFrame) {
  DacSamplingHost host;
  PowerOn(NanosecondMachine(), &host);
  const DisplaySchedule schedule = DisplaySchedule::Current();
  // Starts at frame 0, since the first call comes right after PowerOn, ahead of that frame's
  // retrace.
  for (uint64_t frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    WaitRetrace();
    EXPECT_GE(g_machine.clock.now_ns, schedule.RetraceStartNs(frame));
    // The bound is the same for every frame, so delays must not add up from call to call, and no
    // frame may be skipped.
    EXPECT_LT(g_machine.clock.now_ns, schedule.RetraceStartNs(frame) + PortReadNs(kWaitRetraceRead));
  }
}

}  // namespace
