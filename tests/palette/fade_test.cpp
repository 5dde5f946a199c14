// The two retrace-paced fades: their length in retraces and the DAC after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "palette/palette.h"
#include "pc/model/machine_time.h"
#include "tests/palette/display_schedule.h"

namespace {

// Two 6-bit values are at most 63 steps apart, even through the wrap, so 64 steps suffice for
// every reachable target.
constexpr int kSteps = 64;

uint8_t Component(const DacEntry& entry, int c) { return c == 0 ? entry.red : c == 1 ? entry.green : entry.blue; }
uint8_t Component(const PaletteEntry& entry, int c) { return c == 0 ? entry.red : c == 1 ? entry.green : entry.blue; }

// FadeToBlack lowers by one a step and stops at 0.
uint8_t ExpectedLowered(uint8_t start, int steps) { return static_cast<uint8_t>(std::max(0, start - steps)); }

// FadeToSaved only raises, wrapping from 63 to 0, until it meets the target; a target above
// 63 is never met.
uint8_t ExpectedRaised(uint8_t start, uint8_t target, int steps) {
  // Adding 64 keeps the sum positive when the target is below the start: from 50 to 10 it is (10 -
  // 50 + 64) % 64 = 24 steps, 14 to pass 63 and land on 0, then 10 more.
  const int needed = (target - start + 64) % 64;
  if (target <= 63 && steps >= needed) return target;
  return static_cast<uint8_t>((start + steps) % 64);
}

// Each of the 64 steps left every component of entries 0..254 at expected(step, entry, component).
template <typename Expected>
void ExpectEveryStep(const FadeRecord& record, Expected expected) {
  // Guards the indexing below, since RecordFade returns a short record when it cannot match the
  // refreshes to the steps.
  ASSERT_EQ(record.after_step.size(), static_cast<size_t>(kSteps));
  for (int step = 1; step <= kSteps; ++step) {
    const DacTable& dac = record.after_step[step - 1];
    for (int i = 0; i <= 254; ++i) {
      for (int c = 0; c < 3; ++c) {
        // An ASSERT stops at the first wrong component; a broken fade could otherwise report up to
        // 64 * 255 * 3 = 48960 failures.
        ASSERT_EQ(Component(dac[i], c), expected(step, i, c))
            << "entry " << i << " component " << c << " after step " << step;
      }
    }
  }
}

class FadeTest : public testing::Test {
 protected:
  void SetUp() override {
    PowerOn(MachineConfig{}, &host_);
    std::memset(SavedPalette, 0, sizeof SavedPalette);
    AdvanceClockTo(5000000);  // somewhere inside frame 0, away from its retrace
  }

  void SetDac(int index, uint8_t red, uint8_t green, uint8_t blue) { g_machine.vga.dac[index] = {red, green, blue}; }

  DacSamplingHost host_;
};

// One run of a fade. The mode is set first and prepare runs after it, so prepare works on the
// palette that mode starts with.
struct DurationCase {
  const char* name;
  uint8_t mode;
  bool start_inside_retrace;
  void (*prepare)();
  void (*fade)();
};

void LeaveDefaultPalette() {}
void MakeBlack() {
  for (int i = 0; i < 256; ++i) g_machine.vga.dac[i] = {0, 0, 0};
}
void SaveCurrentDac() {
  for (int i = 0; i < 256; ++i)
    SavedPalette[i] = {g_machine.vga.dac[i].red, g_machine.vga.dac[i].green, g_machine.vga.dac[i].blue};
}
void SaveThenBlackOut() {
  // Saving has to come first, or the fade would get black as its target and have nothing to raise.
  SaveCurrentDac();
  MakeBlack();
}

void PrintTo(const DurationCase& test, std::ostream* os) { *os << test.name; }

class FadeDurationTest : public FadeTest, public testing::WithParamInterface<DurationCase> {};

// The number of steps never depends on the colours: 64 retraces, even with nothing to do.
TEST_P(FadeDurationTest, LastsExactly64Retraces) {
  const DurationCase& test = GetParam();
  // Mode 0x03 cases stay in the mode that PowerOn leaves.
  if (test.mode != 0x03) BiosSetVideoMode(test.mode);
  test.prepare();
  // Taken after the mode set, because the epoch and the timing belong to the current mode.
  const DisplaySchedule schedule = DisplaySchedule::Current();
  // 20 us into the retrace of frame 2. That retrace began before the call, so it is not counted,
  // and the fade still has to wait for 64 new ones.
  if (test.start_inside_retrace) AdvanceClockTo(schedule.RetraceStartNs(2) + 20000);

  const FadeRecord record = RecordFade(host_, test.fade);

  // Fewer would mean two steps in one retrace, more would mean a retrace missed between steps.
  EXPECT_EQ(record.retrace_starts.size(), 64u);
  // Each step's 255 entries take about 2 ms after the retrace begins, well under a frame.
  ASSERT_FALSE(record.retrace_starts.empty());
  // Also shows that the fade does not wait for another retrace after its last step.
  EXPECT_LT(record.returned_ns - record.retrace_starts.back(), 3000000u);
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fades, FadeDurationTest,
    testing::Values(DurationCase{"ToBlackFromTextColours", 0x03, false, LeaveDefaultPalette, FadeToBlack},
                    DurationCase{"ToBlackAlreadyBlack", 0x03, false, MakeBlack, FadeToBlack},
                    DurationCase{"ToBlackCalledInRetrace", 0x03, true, LeaveDefaultPalette, FadeToBlack},
                    DurationCase{"ToBlackInGraphicsMode", 0x13, false, LeaveDefaultPalette, FadeToBlack},
                    DurationCase{"ToSavedFromBlack", 0x03, false, SaveThenBlackOut, FadeToSaved},
                    DurationCase{"ToSavedAlreadyThere", 0x03, false, SaveCurrentDac, FadeToSaved},
                    DurationCase{"ToSavedCalledInRetrace", 0x03, true, SaveThenBlackOut, FadeToSaved},
                    DurationCase{"ToSavedInGraphicsMode", 0x13, false, SaveThenBlackOut, FadeToSaved}),
    [](const testing::TestParamInfo<DurationCase>& info) { return std::string(info.param.name); });

TEST_F(FadeTest, FadeToBlackLowersEveryComponentByOneAStep) {
  // Every value 0..63 in every component, and one entry at full white.
  for (int i = 0; i <= 254; ++i) {
    // The factor 7 is odd, so green takes all 64 values within any 64 consecutive entries, as red
    // and blue do.
    SetDac(i, static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 7 + 3) % 64), static_cast<uint8_t>(63 - i % 64));
  }
  SetDac(100, 63, 63, 63);
  // The fade overwrites the DAC, so the expected values are computed from this copy.
  const DacTable start = CurrentDac();

  const FadeRecord record = RecordFade(host_, FadeToBlack);

  ExpectEveryStep(record, [&start](int step, int i, int c) { return ExpectedLowered(Component(start[i], c), step); });
  // White reaches black on step 63; step 64 has nothing left to change.
  EXPECT_EQ(record.after_step[61][100].red, 1);
  // Index 62 is step 63, because after_step counts from 0: 63 - 63 = 0.
  EXPECT_EQ(record.after_step[62][100].red, 0);
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&record.after_step[62][i], &record.after_step[63][i], sizeof(DacEntry)), 0);
  }
}

TEST_F(FadeTest, FadeToBlackEndsBlackFromTheGraphicsDefaultPalette) {
  BiosSetVideoMode(0x13);
  RecordFade(host_, FadeToBlack);
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    // The OR of the three components is 0 only when each of them is 0.
    EXPECT_EQ(g_machine.vga.dac[i].red | g_machine.vga.dac[i].green | g_machine.vga.dac[i].blue, 0);
  }
}

TEST_F(FadeTest, FadeToSavedAfterBlackOutRisesOneAStepToTheTarget) {
  for (int i = 0; i <= 254; ++i) {
    // Entry 1, for example, aims at {1, 16, 60} and stands at {1, 10, 10} after step 10.
    SavedPalette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>((i * 11 + 5) % 64),
                       static_cast<uint8_t>(63 - (i * 3) % 64)};
  }
  BlackOutPalette();

  const FadeRecord record = RecordFade(host_, FadeToSaved);

  // From black no component has to wrap, so each is simply the step number until it meets its
  // target. int{} gives std::min two arguments of the same type.
  ExpectEveryStep(record, [](int step, int i, int c) { return std::min(step, int{Component(SavedPalette[i], c)}); });
  for (int i = 0; i <= 254; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_machine.vga.dac[i].red, SavedPalette[i].red);
    EXPECT_EQ(g_machine.vga.dac[i].green, SavedPalette[i].green);
    EXPECT_EQ(g_machine.vga.dac[i].blue, SavedPalette[i].blue);
  }
}

// One entry per case; each component of it starts and aims alike.
struct RaiseCase {
  const char* name;
  uint8_t start;
  uint8_t target;
  // Written out by hand, so they check the fade independently of the formula in ExpectedRaised.
  std::vector<std::pair<int, uint8_t>> after_steps;  // (step, value read back)
};

TEST_F(FadeTest, FadeToSavedRaisesThroughTheWrapToItsTarget) {
  // Targets above 63 are compared unmasked: 64 has the low six bits of 0, yet the climb from 30
  // passes 0 at step 34 and goes on, to be back at 30 after step 64.
  const RaiseCase cases[] = {
      {"above its target", 50, 10, {{13, 63}, {14, 0}, {23, 9}, {24, 10}, {40, 10}, {64, 10}}},
      {"just above zero target", 63, 0, {{1, 0}, {64, 0}}},
      {"already there", 20, 20, {{1, 20}, {64, 20}}},
      {"the longest climb", 0, 63, {{62, 62}, {63, 63}, {64, 63}}},
      {"target above 63", 7, 100, {{1, 8}, {56, 63}, {57, 0}, {63, 6}, {64, 7}}},
      {"target 64", 30, 64, {{33, 63}, {34, 0}, {64, 30}}},
  };
  const int first_entry = 1;
  // Each case takes the next entry, from 1 on; the checking loop below restarts the count and must
  // walk the cases in the same order.
  int entry = first_entry;
  for (const RaiseCase& test : cases) {
    SetDac(entry, test.start, test.start, test.start);
    SavedPalette[entry] = {test.target, test.target, test.target};
    ++entry;
  }

  const FadeRecord record = RecordFade(host_, FadeToSaved);

  ASSERT_EQ(record.after_step.size(), static_cast<size_t>(kSteps));
  entry = first_entry;
  for (const RaiseCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::set<uint8_t> seen;
    for (int step = 1; step <= kSteps; ++step) {
      const DacEntry& value = record.after_step[step - 1][entry];
      ASSERT_EQ(value.red, ExpectedRaised(test.start, test.target, step)) << "after step " << step;
      ASSERT_EQ(value.green, value.red);
      ASSERT_EQ(value.blue, value.red);
      seen.insert(value.red);
    }
    for (const auto& [step, value] : test.after_steps) {
      EXPECT_EQ(record.after_step[step - 1][entry].red, value) << "after step " << step;
    }
    // A target the DAC can never hold keeps the component moving through all 64 values.
    if (test.target > 63) {
      // Each of the 64 steps moves the value on by one modulo 64, so the last one returns it to
      // its start and no value is left out.
      EXPECT_EQ(seen.size(), 64u);
    }
    ++entry;
  }
}

}  // namespace
