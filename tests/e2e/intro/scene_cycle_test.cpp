// The scene cycle of a run without keys, and the lengths of a whole run in emulated time.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "tests/support/scene_checks.h"
#include "tests/support/scene_timeline.h"

namespace {

// One Esc test per frame, none in the frame that ends a loop by count, one read after the
// title loop and two after the greetings loop. A frame's length follows the pixels its light
// reaches; the compositions take several frames' time.
TEST(SceneCycleTest, EscTestsOfARunWithoutKeys) {
  const IntroRun& run = ReferenceRun();
  EXPECT_EQ(run.exit_status, 124) << "the intro runs until Esc is held";
  EXPECT_EQ(run.out, "");
  ASSERT_GE(run.reads.size(), 410u);
  for (const PortSample& read : run.reads) ASSERT_EQ(read.value, 0x00) << "at " << read.time_ns;

  const SceneTimeline& t = Reference();
  const uint64_t shortest = t.ShortestFrameNs(), longest = t.LongestFrameNs();
  EXPECT_LT(longest, shortest + shortest / 2) << "frames differ only in the light's pixels";
  const auto expect_one_frame = [&](uint64_t gap, const std::string& what) {
    EXPECT_GE(gap, shortest * 9 / 10) << what;
    EXPECT_LE(gap, longest * 11 / 10) << what;
  };
  for (int k = 2; k <= 200; ++k)
    expect_one_frame(t.GreetingsTest(k) - t.GreetingsTest(k - 1), "greetings frame " + std::to_string(k));
  expect_one_frame(t.AfterFirstTitle() - t.FirstTitleTest(200), "frame 201 ends the title loop untested");
  expect_one_frame(t.AfterGreetings(0) - t.GreetingsTest(200), "frame 201 ends the greetings loop untested");
  for (int k = 2; k <= 200 && 402 + k < static_cast<int>(run.reads.size()); ++k) {
    expect_one_frame(t.SecondTitleTest(k) - t.SecondTitleTest(k - 1), "second title frame " + std::to_string(k));
  }
  // The two reads after the greetings loop have the white flash between them, nothing else.
  EXPECT_EQ(t.AfterGreetings(1) - t.AfterGreetings(0), ReadsAroundTheFlashNs());
  // Each scene's composition comes before its first frame.
  EXPECT_GT(t.GreetingsTest(1) - t.AfterFirstTitle(), longest + 2 * shortest);
  EXPECT_GT(t.SecondTitleTest(1) - t.AfterGreetings(1), longest + 2 * shortest);
}

std::string Seconds(uint64_t ns) {
  std::ostringstream text;
  text.precision(6);
  text << std::fixed << static_cast<double>(ns) / kNsPerSecond << " s";
  return text.str();
}

// Esc held from the end of the first greetings pass: start-up, one whole cycle, fade-out
// and credit, with pictures of the fade-in, the white flash and the greetings palette.
TEST(SceneCycleTest, LengthsAndPicturesOfAWholeRun) {
  const SceneTimeline& t = Reference();
  const uint64_t esc_down = Midway(t.GreetingsTest(200), t.AfterGreetings(0));
  IntroRunRequest request;
  request.keys = {{esc_down, "down", "esc"}};
  request.until_ns = 90 * kNsPerSecond;
  request.screenshot_times_ns = {t.FirstTitleTest(2),  t.FirstTitleTest(33),
                                 t.FirstTitleTest(66), t.AfterFirstTitle() + 15 * kNsPerMs,
                                 t.GreetingsTest(100), request.until_ns};
  const IntroRun run = RunIntro("whole-run", request);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(kCreditLine) + "\n");
  ASSERT_EQ(run.reads.size(), 403u);
  EXPECT_EQ(run.reads[401].value, 0x01);
  EXPECT_EQ(run.reads[402].value, 0x01);

  // The first pass brightens by one step a frame and reaches the title palette at frame 63.
  const IndexedImage second_frame = run.Screenshot(0);
  EXPECT_GE(BrightestComponent(second_frame, 0, 254), 1);
  EXPECT_LE(BrightestComponent(second_frame, 0, 254), 2);
  const IndexedImage frame_33 = run.Screenshot(1);
  EXPECT_GE(BrightestComponent(frame_33, 0, 254), 32);
  EXPECT_LE(BrightestComponent(frame_33, 0, 254), 33);
  ExpectTitlePalette(run.Screenshot(2));

  const IndexedImage flash = run.Screenshot(3);
  EXPECT_EQ(PaletteColor(flash, 0), (Rgb{63, 63, 63})) << "the white flash while the greetings are composed";
  EXPECT_EQ(PaletteColor(flash, 1), (Rgb{0, 1, 0})) << "the rest is still the title palette";

  const IndexedImage greetings = run.Screenshot(4);
  ExpectGreetingsPalette(greetings);
  EXPECT_EQ(PaletteColor(greetings, 255), (Rgb{63, 63, 0})) << "entry 255 is not restored: the title's value";
  ExpectCreditOnTextScreen(run.Screenshot(5));

  // Lengths. The first title pass is counted from its first test on; the white flash comes
  // right after the read that follows the title loop.
  const uint64_t title_pass = t.AfterFirstTitle() - t.FirstTitleTest(1);
  const uint64_t greetings_pass = t.AfterGreetings(0) - t.AfterFirstTitle();
  const uint64_t text_mode = TextModeSwitchTime(run, run.reads.back().time_ns);
  ASSERT_NE(text_mode, 0u);
  const uint64_t fade_out = text_mode - run.reads.back().time_ns;
  // 63 frames, each with a fade-out step, then the BIOS mode set with its clear of the text
  // memory.
  EXPECT_GE(fade_out, 63 * t.ShortestFrameNs());
  EXPECT_LE(fade_out, 63 * t.LongestFrameNs());

  const std::string lengths = "first title pass " + Seconds(title_pass) + " from its first test, greetings pass " +
                              Seconds(greetings_pass) + ", fade-out to the text mode " + Seconds(fade_out) +
                              ", whole run " + Seconds(run.trace.back().time_ns);
  RecordProperty("emulated_lengths", lengths);
  std::cout << "intro lengths: " << lengths << "\n";
}

}  // namespace
