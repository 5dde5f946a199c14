// The scene cycle of a run without keys, and the lengths of a whole run in emulated time.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "tests/scenarios/scene_checks.h"
#include "tests/scenarios/scene_timeline.h"

namespace {

// One Esc test per frame, none in the frame that ends a loop by count, one read after the
// title loop and two after the greetings loop; only the first title pass fades in.
TEST(SceneCycleTest, EscTestsOfARunWithoutKeys) {
  const IntroRun& run = ReferenceRun();
  EXPECT_EQ(run.exit_status, 124) << "the intro runs until Esc is held";
  EXPECT_EQ(run.out, "");
  ASSERT_GE(run.reads.size(), 410u);
  for (const PortSample& read : run.reads) ASSERT_EQ(read.value, 0x00) << "at " << read.time_ns;

  const SceneTimeline& t = Reference();
  const uint64_t fade = t.FadeFrameNs();
  const uint64_t plain = t.PlainFrameNs();
  EXPECT_GT(fade, plain) << "a fade-in step costs 256 DAC reads and writes";
  for (int k = 2; k <= 63; ++k) EXPECT_EQ(t.FirstTitleTest(k) - t.FirstTitleTest(k - 1), fade) << "title frame " << k;
  for (int k = 64; k <= 200; ++k)
    EXPECT_EQ(t.FirstTitleTest(k) - t.FirstTitleTest(k - 1), plain) << "title frame " << k;
  EXPECT_EQ(t.AfterFirstTitle() - t.FirstTitleTest(200), plain) << "frame 201 ends the loop untested";

  // The greetings composition copies its bands to the screen before the first frame.
  EXPECT_GT(t.GreetingsTest(1) - t.AfterFirstTitle(), 2 * plain);
  for (int k = 2; k <= 200; ++k)
    EXPECT_EQ(t.GreetingsTest(k) - t.GreetingsTest(k - 1), plain) << "greetings frame " << k;
  EXPECT_EQ(t.AfterGreetings(0) - t.GreetingsTest(200), plain) << "frame 201 ends the loop untested";
  EXPECT_LT(t.AfterGreetings(1) - t.AfterGreetings(0), plain / 100) << "the two reads follow each other";

  // A later title pass composes without blacking out and runs without fade-in steps.
  EXPECT_GT(t.SecondTitleTest(1) - t.AfterGreetings(1), plain);
  EXPECT_LT(t.SecondTitleTest(1) - t.AfterGreetings(1), plain + kNsPerMs);
  for (int k = 2; 402 + k < static_cast<int>(run.reads.size()); ++k) {
    EXPECT_EQ(t.SecondTitleTest(k) - t.SecondTitleTest(k - 1), plain) << "second title frame " << k;
  }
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
  request.until_ns = 12 * kNsPerSecond;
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

  // Lengths. The first frame starts one fade-in frame before its test; the white flash
  // comes right after the read that follows the title loop.
  const uint64_t fade = t.FadeFrameNs(), plain = t.PlainFrameNs();
  const uint64_t title_pass = t.AfterFirstTitle() - (t.FirstTitleTest(1) - fade);
  EXPECT_EQ(title_pass, 63 * fade + 138 * plain);
  const uint64_t greetings_pass = t.AfterGreetings(0) - t.AfterFirstTitle();
  const uint64_t text_mode = TextModeSwitchTime(run, run.reads.back().time_ns);
  ASSERT_NE(text_mode, 0u);
  const uint64_t fade_out = text_mode - run.reads.back().time_ns;
  // 63 frames, each with a fade-out step, then the BIOS mode set with its clear of the text
  // memory; one frame more or less is a whole frame away.
  EXPECT_GE(fade_out, 63 * fade);
  EXPECT_LT(fade_out, 63 * fade + fade / 2);

  const std::string lengths = "first title pass " + Seconds(title_pass) + ", greetings pass " +
                              Seconds(greetings_pass) + ", fade-out " + Seconds(63 * fade) + " (to the text mode " +
                              Seconds(fade_out) + "), whole run " + Seconds(run.trace.back().time_ns);
  RecordProperty("emulated_lengths", lengths);
  std::cout << "intro lengths: " << lengths << "\n";
}

}  // namespace
