// The window title: the program's name, its states, and notes that last two seconds.
#include "host/window/window_title.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Checks the text that WindowTitle builds from its states, its note and the time it is asked for.
// Times are passed in as nanoseconds, so no test has to wait. A note that still lasts hides the
// states; once it is over, the states show again, with paused before recording. Further tests
// cover the moment shown with a pause, the rebuilding state and a note that replaces another.
constexpr const char* kDash = " - ";

struct TitleCase {
  bool paused;
  bool recording;
  const char* note;      // shown at 1 s, or none
  uint64_t at_ns;        // when the title is read
  std::string expected;  // after "intro"
};

void PrintTo(const TitleCase& c, std::ostream* out) {
  *out << (c.paused ? "paused" : "running") << (c.recording ? ", recording" : "") << ", note "
       << (c.note != nullptr ? c.note : "none") << " at " << c.at_ns << " ns";
}

class WindowTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitleTest, ShowsTheNoteWhileItLastsThenTheState) {
  const TitleCase& c = GetParam();
  WindowTitle title("intro");
  title.SetPaused(c.paused);
  title.SetRecording(c.recording);
  // The note starts at 1 s, so its two seconds end at 3 s. The end is exclusive: at 2999999999 ns
  // the note still shows, at 3000000000 ns the state is back.
  if (c.note != nullptr) title.Note(c.note, 1000000000);
  EXPECT_EQ(title.Text(c.at_ns), "intro" + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, WindowTitleTest,
    testing::Values(TitleCase{false, false, nullptr, 0, ""},
                    TitleCase{true, false, nullptr, 0, std::string(kDash) + "paused"},
                    TitleCase{false, true, nullptr, 0, std::string(kDash) + "recording"},
                    TitleCase{true, true, nullptr, 0, std::string(kDash) + "paused, recording"},
                    TitleCase{false, false, "speed 150%", 1000000000, std::string(kDash) + "speed 150%"},
                    TitleCase{false, false, "speed 150%", 2999999999, std::string(kDash) + "speed 150%"},
                    TitleCase{false, false, "speed 150%", 3000000000, ""},
                    TitleCase{true, false, "speed 150%", 2000000000, std::string(kDash) + "speed 150%"},
                    TitleCase{true, false, "speed 150%", 3000000000, std::string(kDash) + "paused"}),
    [](const testing::TestParamInfo<TitleCase>& info) {
      const TitleCase& c = info.param;
      std::string name = c.paused ? "paused" : "running";
      if (c.recording) name += "_recording";
      // Note rows can share the same states and differ just in the time of reading, so that time
      // goes into the name to keep it unique.
      if (c.note != nullptr) name += "_note_read_at_" + std::to_string(c.at_ns) + "ns";
      return name;
    });

// A pause on a moment (--start-at, a step) names it, to the millisecond; resuming forgets it.
TEST(WindowTitle, APauseOnAMomentNamesItsTime) {
  // The time is rounded to the nearest millisecond, not cut off: 4993870958 ns gives 4.994 and
  // 4993499999 ns gives 4.993. Rounding can carry into the seconds, as 999999999 ns gives 1.000.
  // Minutes are not split off: an hour reads 3600.000.
  const struct {
    uint64_t moment_ns;
    bool recording;
    const char* expected;
  } cases[] = {
      {5000000000, false, "intro - paused at 5.000 s"},         {4993870958, false, "intro - paused at 4.994 s"},
      {4993499999, false, "intro - paused at 4.993 s"},         {999999999, false, "intro - paused at 1.000 s"},
      {12345678, true, "intro - paused at 0.012 s, recording"}, {3600000000000, false, "intro - paused at 3600.000 s"},
  };
  for (const auto& c : cases) {
    WindowTitle title("intro");
    title.SetPaused(true);
    title.SetRecording(c.recording);
    title.SetMoment(c.moment_ns);
    EXPECT_EQ(title.Text(0), c.expected);
    // The moment was not cleared by hand; leaving the pause is enough to take it off the title.
    title.SetPaused(false);
    EXPECT_EQ(title.Text(0), c.recording ? "intro - recording" : "intro") << "a moment shows only while paused";
  }
  WindowTitle title("intro");
  title.SetPaused(true);
  title.SetMoment(5000000000);
  // Drops the time but keeps the pause.
  title.ClearMoment();
  EXPECT_EQ(title.Text(0), "intro - paused");
  // The title is still paused here; rebuilding takes the place of that word instead of being added
  // to it.
  title.SetRebuilding(true);
  EXPECT_EQ(title.Text(0), "intro - rebuilding");
  // A note covers the rebuilding state too.
  title.Note("no step back while recording", 0);
  EXPECT_EQ(title.Text(1), "intro - no step back while recording");
}

TEST(WindowTitle, ALaterNoteReplacesTheFirstAndLastsItsOwnTwoSeconds) {
  WindowTitle title("intro");
  title.Note("speed 125%", 0);
  title.Note("speed 150%", 1500000000);
  // The first note would have ended at 2 s. The second, set at 1.5 s, must last until 3.5 s, so at
  // 3 s it still shows and at exactly 3.5 s it is gone.
  EXPECT_EQ(title.Text(3000000000), std::string("intro") + kDash + "speed 150%");
  EXPECT_EQ(title.Text(3500000000), "intro");
}

}  // namespace
