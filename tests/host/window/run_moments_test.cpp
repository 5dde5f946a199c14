// The moments of a window run: where a pass goes, the inputs a rebuild gives again, and
// the outputs covering the run from power-on once however often it is rebuilt.
#include "host/window/run_moments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Place = RunMoments::Place;

constexpr uint64_t kRefreshNs = 14268000;  // about the VGA's, refresh n at (n + 1) * kRefreshNs

uint64_t NextRefreshNs(uint64_t number) { return (number + 2) * kRefreshNs; }

struct StartCase {
  const char* name;
  uint64_t start_at_ns;
  uint64_t arrives_at;  // the refresh on show at that moment
};

class RunMomentsStartTest : public testing::TestWithParam<StartCase> {};

// The picture on show at a moment is the newest refresh complete by then, as a headless
// --screenshot at that time takes it.
TEST_P(RunMomentsStartTest, TheFirstPassArrivesAtTheRefreshOnShowAtTheMoment) {
  const StartCase& c = GetParam();
  RunMoments moments(c.start_at_ns);
  moments.BeginPass();
  EXPECT_TRUE(moments.OnTheWay());
  for (uint64_t number = 0; number <= c.arrives_at + 3; ++number) {
    SCOPED_TRACE("refresh " + std::to_string(number));
    const Place expected = number < c.arrives_at    ? Place::kOnTheWay
                           : number == c.arrives_at ? Place::kArrived
                                                    : Place::kShown;
    EXPECT_EQ(moments.AtRefresh(number, NextRefreshNs(number)), expected);
    EXPECT_EQ(moments.OnTheWay(), number < c.arrives_at);
  }
  EXPECT_FALSE(moments.MissedStart());
}

INSTANTIATE_TEST_SUITE_P(Moments, RunMomentsStartTest,
                         testing::Values(StartCase{"at_0", 0, 0},
                                         StartCase{"before_the_second_refresh", 2 * kRefreshNs - 1, 0},
                                         StartCase{"at_the_second_refresh", 2 * kRefreshNs, 1},
                                         StartCase{"between_refreshes", 350 * kRefreshNs + 7, 349}),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(RunMoments, WithoutAStartEveryRefreshIsShownAndNew) {
  RunMoments moments(kNoStartAt);
  moments.BeginPass();
  EXPECT_FALSE(moments.OnTheWay());
  for (uint64_t number = 0; number < 5; ++number) {
    EXPECT_EQ(moments.AtRefresh(number, NextRefreshNs(number)), Place::kShown);
    EXPECT_TRUE(moments.Live());
    EXPECT_TRUE(moments.NewRefresh(number));
    EXPECT_TRUE(moments.NewPortRead());
    EXPECT_TRUE(moments.NewConsoleByte());
  }
  EXPECT_FALSE(moments.MissedStart());
  EXPECT_FALSE(moments.TakeRebuild());
}

TEST(RunMoments, ARunThatEndsBeforeItsMomentMissedIt) {
  RunMoments moments(10 * kRefreshNs);
  moments.BeginPass();
  for (uint64_t number = 0; number < 5; ++number) {
    EXPECT_EQ(moments.AtRefresh(number, NextRefreshNs(number)), Place::kOnTheWay);
  }
  EXPECT_TRUE(moments.MissedStart());
}

TEST(RunMoments, NoStepBackFromTheFirstRefresh) {
  RunMoments moments(kNoStartAt);
  moments.BeginPass();
  moments.AtRefresh(0, NextRefreshNs(0));
  EXPECT_FALSE(moments.StepBack(0));
  EXPECT_FALSE(moments.TakeRebuild());
}

// The run was at refresh 6, shown paused (not yet given to the outputs), with two port reads
// and three console bytes after each refresh. A step back rebuilds it up to refresh 5: the
// rebuilt pass gives the outputs nothing they have, and from refresh 6 on all that is new.
TEST(RunMoments, ARebuiltPassGivesTheOutputsOnlyWhatTheyDoNotHold) {
  RunMoments moments(kNoStartAt);
  std::vector<uint64_t> refreshes_out;
  int port_reads_out = 0, console_bytes_out = 0;
  const auto refresh = [&](uint64_t number, bool to_outputs) {
    moments.AtRefresh(number, NextRefreshNs(number));
    if (!to_outputs) return;  // paused on it: the outputs take it once the pause ends
    if (moments.NewRefresh(number)) refreshes_out.push_back(number);
    for (int i = 0; i < 2; ++i) port_reads_out += moments.NewPortRead() ? 1 : 0;
    for (int i = 0; i < 3; ++i) console_bytes_out += moments.NewConsoleByte() ? 1 : 0;
  };
  moments.BeginPass();
  for (uint64_t number = 0; number < 6; ++number) refresh(number, true);
  refresh(6, false);
  ASSERT_TRUE(moments.StepBack(6));
  ASSERT_TRUE(moments.TakeRebuild());
  EXPECT_FALSE(moments.TakeRebuild()) << "asked once";

  moments.BeginPass();
  EXPECT_TRUE(moments.OnTheWay());
  for (uint64_t number = 0; number <= 5; ++number) {
    SCOPED_TRACE("refresh " + std::to_string(number));
    EXPECT_EQ(moments.AtRefresh(number, NextRefreshNs(number)), number < 5 ? Place::kOnTheWay : Place::kArrived);
    EXPECT_FALSE(moments.NewRefresh(number));
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(moments.NewPortRead());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(moments.NewConsoleByte());
  }
  EXPECT_FALSE(moments.Live()) << "refresh 6 was reached before";
  for (uint64_t number = 6; number < 8; ++number) refresh(number, true);
  EXPECT_TRUE(moments.Live());

  EXPECT_EQ(refreshes_out, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(port_reads_out, 2 * 8);
  EXPECT_EQ(console_bytes_out, 3 * 8);
}

std::vector<std::string> Described(const std::vector<HostInput>& inputs) {
  std::vector<std::string> described;
  for (const HostInput& input : inputs) {
    if (input.is_key) {
      described.push_back("key " + std::to_string(input.key.time_ns) + (input.key.pressed ? " down" : " up"));
    } else {
      described.push_back("speed " + std::to_string(input.speed_percent));
    }
  }
  return described;
}

// The inputs of the first pass come again at their refreshes in their order; where a pass
// comes back to the furthest refresh, new inputs follow those it was given there.
TEST(RunMoments, ARebuildGivesTheInputsAgainAtTheirRefreshesInTheirOrder) {
  RunMoments moments(kNoStartAt);
  moments.BeginPass();
  for (uint64_t number = 0; number <= 4; ++number) {
    moments.AtRefresh(number, NextRefreshNs(number));
    EXPECT_TRUE(moments.InputsAt(number).empty());
    if (number == 1) {
      moments.AddKey({100, Key::kEscape, true});
      moments.AddSpeed(150);
      moments.AddKey({200, Key::kEscape, false});
    }
    if (number == 4) moments.AddKey({300, Key::kA, true});
  }
  ASSERT_TRUE(moments.StepBack(4));
  ASSERT_TRUE(moments.TakeRebuild());

  moments.BeginPass();
  for (uint64_t number = 0; number <= 4; ++number) {
    SCOPED_TRACE("refresh " + std::to_string(number));
    moments.AtRefresh(number, NextRefreshNs(number));
    const std::vector<std::string> given = Described(moments.InputsAt(number));
    if (number == 1) {
      EXPECT_EQ(given, (std::vector<std::string>{"key 100 down", "speed 150", "key 200 up"}));
    } else if (number == 4) {
      EXPECT_EQ(given, (std::vector<std::string>{"key 300 down"}));
    } else {
      EXPECT_TRUE(given.empty());
    }
    EXPECT_EQ(moments.Live(), number == 4);
  }
  moments.AddKey({400, Key::kA, false});  // at refresh 4 again, after what it was given there
  moments.AtRefresh(5, NextRefreshNs(5));
  EXPECT_TRUE(moments.InputsAt(5).empty());
  ASSERT_TRUE(moments.StepBack(5));
  ASSERT_TRUE(moments.TakeRebuild());

  moments.BeginPass();
  for (uint64_t number = 0; number < 4; ++number) {
    moments.AtRefresh(number, NextRefreshNs(number));
    moments.InputsAt(number);
  }
  moments.AtRefresh(4, NextRefreshNs(4));
  EXPECT_EQ(Described(moments.InputsAt(4)), (std::vector<std::string>{"key 300 down", "key 400 up"}));
}

}  // namespace
