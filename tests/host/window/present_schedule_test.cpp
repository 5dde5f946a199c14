// The refresh each display frame shows, driven by a fake display whose presents wait for
// its next frame as a vsync'd present does.
#include "host/window/present_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace {

// A mode 13h refresh: 800 x 449 dots at 25.175 MHz.
constexpr double kRefreshNs = 800.0 * 449.0 / 25.175e6 * 1e9;

class FakeDisplay {
 public:
  FakeDisplay(double hz, uint64_t first_frame_ns) : period_ns_(1e9 / hz), first_frame_ns_(first_frame_ns) {}
  // A present made at `call_ns` returns at the display's next frame.
  uint64_t Present(uint64_t call_ns) const { return FrameAt(FirstFrameFrom(call_ns)); }
  uint64_t FrameAt(int64_t k) const { return first_frame_ns_ + static_cast<uint64_t>(std::llround(k * period_ns_)); }
  int64_t FirstFrameFrom(uint64_t ns) const {
    int64_t k = static_cast<int64_t>(std::ceil((static_cast<double>(ns) - first_frame_ns_) / period_ns_));
    while (FrameAt(k) < ns) ++k;
    while (FrameAt(k - 1) >= ns) --k;  // frame times are rounded to whole ns
    return k;
  }

 private:
  double period_ns_;
  uint64_t first_frame_ns_;
};

uint64_t RefreshDue(uint64_t start_ns, int n) { return start_ns + static_cast<uint64_t>(std::llround(n * kRefreshNs)); }

struct Presentation {
  uint64_t wall_ns;
  int refresh;
};

struct DisplayCase {
  double hz;
  double reported_hz;       // what the system says of the display's rate (0: nothing)
  uint64_t first_frame_ns;  // the display's phase against the first refresh, due at 1 s
  int locked_after;         // refreshes the schedule may take to find a rate it was not told
  int shown_per_700;        // refreshes shown out of 700
  int longest_gap;          // the most refreshes left out in a row
};

void PrintTo(const DisplayCase& c, std::ostream* out) {
  *out << c.hz << " Hz, reported " << c.reported_hz << ", first frame at " << c.first_frame_ns << " ns";
}

class PresentScheduleTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(PresentScheduleTest, EachFrameShowsTheNewestCompleteRefreshOnce) {
  const DisplayCase& c = GetParam();
  constexpr uint64_t kStartNs = 1000000000;
  constexpr int kRefreshes = 700;
  const FakeDisplay display(c.hz, c.first_frame_ns);
  // The window's first present, made when it opens, gives the display's phase.
  PresentSchedule schedule(c.reported_hz, display.Present(kStartNs / 3));
  std::vector<Presentation> shown;
  for (int n = 0; n < kRefreshes; ++n) {
    const uint64_t due_ns = RefreshDue(kStartNs, n);
    const uint64_t next_due_ns = RefreshDue(kStartNs, n + 1);
    const std::optional<uint64_t> frame_ns = schedule.DisplayFrameFor(due_ns, next_due_ns);
    if (!frame_ns) continue;
    EXPECT_GE(*frame_ns, due_ns);
    EXPECT_LT(*frame_ns, next_due_ns);
    const uint64_t returned_ns = display.Present(std::max(due_ns, schedule.PresentStartNs(*frame_ns)));
    // The present must not hold the emulation past the next refresh's due time.
    if (n >= c.locked_after) {
      EXPECT_LT(returned_ns, next_due_ns) << "refresh " << n;
    }
    schedule.Observe(returned_ns);
    shown.push_back({returned_ns, n});
  }
  ASSERT_FALSE(shown.empty());
  // After the first presentation: every display frame shows the newest refresh due by
  // then, and no display frame gets two presentations.
  for (size_t i = 1; i < shown.size(); ++i) {
    ASSERT_GT(shown[i].refresh, shown[i - 1].refresh);
    if (shown[i - 1].refresh < c.locked_after) continue;
    ASSERT_GT(display.FirstFrameFrom(shown[i].wall_ns), display.FirstFrameFrom(shown[i - 1].wall_ns))
        << "two presentations in one display frame, refresh " << shown[i].refresh;
  }
  const uint64_t end_ns = RefreshDue(kStartNs, kRefreshes - 1);
  size_t on_show = 0;
  for (int64_t k = display.FirstFrameFrom(std::max(shown[0].wall_ns, RefreshDue(kStartNs, c.locked_after)));
       display.FrameAt(k) < end_ns; ++k) {
    const uint64_t frame_ns = display.FrameAt(k);
    while (on_show + 1 < shown.size() && shown[on_show + 1].wall_ns <= frame_ns) ++on_show;
    const int newest = static_cast<int>(std::floor((static_cast<double>(frame_ns - kStartNs)) / kRefreshNs));
    EXPECT_EQ(shown[on_show].refresh, newest) << "display frame at " << frame_ns << " ns";
  }
  int longest_gap = 0;
  for (size_t i = 1; i < shown.size(); ++i) {
    longest_gap = std::max(longest_gap, shown[i].refresh - shown[i - 1].refresh - 1);
  }
  EXPECT_EQ(longest_gap, c.longest_gap);
  EXPECT_NEAR(static_cast<int>(shown.size()), c.shown_per_700, 1);
}

INSTANTIATE_TEST_SUITE_P(
    DisplayRates, PresentScheduleTest,
    testing::Values(DisplayCase{60.0, 60, 1000000000, 0, 600, 1}, DisplayCase{60.0, 60, 1007000000, 0, 600, 1},
                    DisplayCase{60.0, 0, 1013000000, 0, 600, 1}, DisplayCase{59.94, 60, 1005000000, 10, 599, 1},
                    DisplayCase{70.086, 70, 1003000000, 0, 700, 0}, DisplayCase{75.0, 75, 1000000000, 0, 700, 0},
                    DisplayCase{75.0, 75, 1011000000, 0, 700, 0}, DisplayCase{144.0, 144, 1002000000, 0, 700, 0}),
    [](const testing::TestParamInfo<DisplayCase>& info) {
      // "59940mHz_says60_at5ms": the display's rate, the rate SDL reports, the first frame.
      return std::to_string(static_cast<int>(info.param.hz * 1000)) + "mHz_says" +
             std::to_string(static_cast<int>(info.param.reported_hz)) + "_at" +
             std::to_string((info.param.first_frame_ns - 1000000000) / 1000000) + "ms";
    });

// Where the system reports no rate, the display is taken to run at 60 Hz.
TEST(PresentScheduleTest, AnUnknownRateCountsAsSixtyHertz) {
  EXPECT_DOUBLE_EQ(PresentSchedule(0, 0).period_ns(), 1e9 / 60);
  EXPECT_DOUBLE_EQ(PresentSchedule(144, 0).period_ns(), 1e9 / 144);
}

}  // namespace
