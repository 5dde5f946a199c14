// The intro's scene cycle under scripted keys: each scenario places its key events between
// the Esc tests of a run without keys and checks the tests, pictures, output and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/model/keyboard.h"
#include "pc/model/machine_time.h"
#include "tests/support/scene_checks.h"
#include "tests/support/scene_timeline.h"

namespace {

enum class Ending {
  kCredit,        // exit 0, the credit on the console and on the text screen
  kBreak,         // exit 255 after "^C", no credit
  kRunError,      // exit 203 with the run-time error line, no credit
  kStillRunning,  // the cycle goes on: stopped by --until
};

constexpr uint64_t kUntilEndNs = 90 * kNsPerSecond;  // room for any scenario that ends

// Halfway between two reads that follow each other at once.
uint64_t HalfBackToBack() { return BackToBackReadsNs() / 2; }

struct Scenario {
  const char* name;
  std::vector<KeyAction> (*keys)(const SceneTimeline& t);
  Ending ending;
  uint64_t until_ns;
  void (*check)(const SceneTimeline& t, const IntroRun& run);
  std::vector<uint64_t> (*screenshots)(const SceneTimeline& t) = nullptr;
  bool keep_frames = false;
  uint32_t memory_kb = 0;
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

// ---- Shared checks.

void ExpectReadValues(const IntroRun& run, size_t first, size_t end, uint8_t value) {
  ASSERT_LE(end, run.reads.size());
  for (size_t i = first; i < end; ++i) ASSERT_EQ(run.reads[i].value, value) << "read " << i;
}

// The reads from `first` on keep the times of the run without keys.
void ExpectReadTimesOfReference(const IntroRun& run, size_t first, size_t end) {
  const std::vector<PortSample>& reference = Reference().reads();
  ASSERT_LE(end, run.reads.size());
  ASSERT_LE(end, reference.size());
  for (size_t i = first; i < end; ++i) ASSERT_EQ(run.reads[i].time_ns, reference[i].time_ns) << "read " << i;
}

// A loop ended at its test `index`, and the read after it, at once, saw Esc as well.
void ExpectCycleEndsAtTitleTest(const IntroRun& run, size_t index) {
  ASSERT_EQ(run.reads.size(), index + 2) << "the loop test, then the read after the title loop";
  EXPECT_EQ(run.reads[index].value, 0x01);
  EXPECT_EQ(run.reads[index + 1].value, 0x01);
  EXPECT_EQ(run.reads[index + 1].time_ns - run.reads[index].time_ns, BackToBackReadsNs());
}

// Every mode 13h refresh after `after_ns` shows entries 0..254 black. (Entry 255 keeps
// the title's yellow through the blackout and the fade-in; the fade-out takes it down too.)
void ExpectBlackFromThen(const IntroRun& run, uint64_t after_ns) {
  for (const TraceEntry& e : run.trace) {
    if (e.time_ns <= after_ns || e.mode != 0x13) continue;
    ASSERT_EQ(BrightestComponent(run.Frame(e.number), 0, 254), 0) << "refresh " << e.number;
  }
}

// The refreshes of mode 13h between two times.
std::vector<TraceEntry> GraphicsRefreshes(const IntroRun& run, uint64_t from_ns, uint64_t to_ns) {
  std::vector<TraceEntry> refreshes;
  for (const TraceEntry& e : run.trace) {
    if (e.mode == 0x13 && e.time_ns > from_ns && e.time_ns <= to_ns) refreshes.push_back(e);
  }
  return refreshes;
}

// Index of the first read i > from whose next read follows within a millisecond, far less
// than any frame: the pair after a greetings loop (or a loop that ended at its test).
size_t NextReadPair(const IntroRun& run, size_t from) {
  for (size_t i = from + 1; i + 1 < run.reads.size(); ++i) {
    if (run.reads[i + 1].time_ns - run.reads[i].time_ns < kNsPerMs) return i;
  }
  return run.reads.size();
}

// One frame's work between two reads, however many pixels its light reaches.
void ExpectOneFrameApart(const IntroRun& run, size_t later, const char* what) {
  const SceneTimeline& t = Reference();
  const uint64_t gap = run.reads[later].time_ns - run.reads[later - 1].time_ns;
  EXPECT_GE(gap, t.ShortestFrameNs() * 9 / 10) << what << ", read " << later;
  EXPECT_LE(gap, t.LongestFrameNs() * 11 / 10) << what << ", read " << later;
}

// A title loop cut at its test after frame k, Esc gone at the read after it: the greetings
// loop runs the frames left up to 201, and the second title pass fades in only if the
// first was cut before the end of its fade-in.
void CheckFirstTitleCutAt(int k, const IntroRun& run) {
  const SceneTimeline& t = Reference();
  ASSERT_GT(run.reads.size(), static_cast<size_t>(k) + 2);
  ExpectReadValues(run, 0, k - 1, 0x00);
  EXPECT_EQ(run.reads[k - 1].value, 0x01) << "the test after frame " << k;
  EXPECT_EQ(run.reads[k].value, 0x81) << "the read after the title loop";
  EXPECT_EQ(run.reads[k].time_ns - run.reads[k - 1].time_ns, BackToBackReadsNs());
  // The same composition as without keys; only the light of the frame after it stands elsewhere.
  EXPECT_NEAR(static_cast<double>(run.reads[k + 1].time_ns - run.reads[k].time_ns),
              static_cast<double>(t.GreetingsTest(1) - t.AfterFirstTitle()),
              static_cast<double>(t.LongestFrameNs() - t.ShortestFrameNs()))
      << "the greetings composition follows";
  const size_t pair = NextReadPair(run, k);
  ASSERT_LT(pair, run.reads.size());
  const size_t greetings_tests = pair - (k + 1);
  EXPECT_EQ(greetings_tests + 1, 201u - k) << "greetings frames: its tests and the untested last one";
  ::testing::Test::RecordProperty("greetings_frames", static_cast<int>(greetings_tests + 1));
  ExpectOneFrameApart(run, pair, "the untested last greetings frame");

  // The first pass was seen brightening up to step k at most.
  const uint64_t flash_at = run.reads[k].time_ns;
  const std::vector<TraceEntry> first_pass = GraphicsRefreshes(run, 0, flash_at);
  ASSERT_FALSE(first_pass.empty());
  EXPECT_LE(BrightestComponent(run.Frame(first_pass.back().number), 0, 254), std::min(k, 63));

  // The white flash shows while the greetings are composed.
  bool flash_seen = false;
  for (const TraceEntry& e : GraphicsRefreshes(run, flash_at, run.reads[k + 1].time_ns)) {
    flash_seen = flash_seen || PaletteColor(run.Frame(e.number), 0) == Rgb{63, 63, 63};
  }
  EXPECT_TRUE(flash_seen);

  // The second title pass: its tests begin after the pair. Its composition sets the palette
  // (blacked out, or the title's) long before the first frame is shown.
  const size_t second_title = pair + 2;
  ASSERT_GT(run.reads.size(), second_title + 70);
  const std::vector<TraceEntry> opening =
      GraphicsRefreshes(run, run.reads[second_title - 1].time_ns, run.reads[second_title].time_ns);
  ASSERT_FALSE(opening.empty());
  const IndexedImage first_frame = run.Frame(opening.back().number);
  const IndexedImage after_fade_in =
      run.Frame(GraphicsRefreshes(run, 0, run.reads[second_title + 64].time_ns).back().number);
  if (k < 64) {
    EXPECT_LE(BrightestComponent(first_frame, 0, 254), 1) << "the second pass starts black";
    int brightest = 0;
    for (const TraceEntry& e :
         GraphicsRefreshes(run, run.reads[second_title].time_ns, run.reads[second_title + 62].time_ns)) {
      const int now = BrightestComponent(run.Frame(e.number), 0, 254);
      EXPECT_GE(now, brightest) << "refresh " << e.number << " darker than the one before";
      brightest = now;
    }
    EXPECT_GE(brightest, 60);
  } else {
    ExpectTitlePalette(first_frame);
  }
  ExpectTitlePalette(after_fade_in);
}

// Other keys waiting in the BIOS buffer: the exit's key read takes one of them at once, as
// it would take the Esc press, so nothing differs from a run with Esc alone.
void CheckSameAsEscAlone(const SceneTimeline& t, const IntroRun& run) {
  IntroRunRequest request;
  request.keys = {{Midway(t.FirstTitleTest(180), t.FirstTitleTest(181)), "down", "esc"}};
  request.until_ns = kUntilEndNs;
  const IntroRun esc_alone = RunIntro("esc-alone", request);
  ASSERT_EQ(esc_alone.exit_status, 0);
  EXPECT_EQ(run.trace, esc_alone.trace) << "the pictures differ from those of Esc alone";
  ASSERT_EQ(run.reads.size(), esc_alone.reads.size());
  for (size_t i = 0; i < run.reads.size(); ++i) EXPECT_EQ(run.reads[i].time_ns, esc_alone.reads[i].time_ns);
  EXPECT_EQ(run.out, esc_alone.out);
}

// Esc pressed between two port tests and released before a read could follow the second:
// that test alone sees it down.
std::vector<KeyAction> EscSeenOnlyAt(uint64_t previous_test_ns, uint64_t test_ns) {
  return {{Midway(previous_test_ns, test_ns), "down", "esc"}, {test_ns + HalfBackToBack(), "up", "esc"}};
}

std::vector<KeyAction> LetterTaps(uint64_t from_ns, uint64_t step_ns, int count) {
  static const char* const kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                         "k", "l", "m", "n", "o", "p", "q", "r", "s", "t"};
  std::vector<KeyAction> taps;
  for (int i = 0; i < count; ++i) taps.push_back({from_ns + i * step_ns, "tap", kLetters[i % 20]});
  return taps;
}

// Esc held before the start: the text screen still fades, the first title frame is composed
// and shown after one fade-in step, then the fade-out of 63 frames.
void CheckEscHeldFromPowerOn(const SceneTimeline& t, const IntroRun& run) {
  ExpectCycleEndsAtTitleTest(run, 0);
  EXPECT_EQ(run.reads[0].time_ns, t.FirstTitleTest(1)) << "start-up and composition as without keys";
  // The text screen fades to black first, one step a refresh.
  std::vector<TraceEntry> text_screen;
  for (const TraceEntry& e : run.trace) {
    if (e.mode != 0x03) break;
    text_screen.push_back(e);
  }
  ASSERT_GE(text_screen.size(), 64u);
  EXPECT_EQ(BrightestComponent(run.Frame(text_screen.front().number), 0, 63), 63);
  int brightest = 63;
  for (const TraceEntry& e : text_screen) {
    const int now = BrightestComponent(run.Frame(e.number), 0, 254);
    EXPECT_LE(now, brightest);
    EXPECT_GE(now, brightest - 1) << "refresh " << e.number << ": more than one fade step";
    brightest = now;
  }
  EXPECT_EQ(brightest, 0);
  // Frame 1 after a single fade-in step: the composed title, nearly black. It is copied to the
  // screen just before the first test, while the beam is somewhere in the picture, and shows
  // whole from the next refresh on, while the first fade-out frame is drawn.
  const std::vector<TraceEntry> title = GraphicsRefreshes(run, run.reads[1].time_ns, UINT64_MAX);
  ASSERT_GE(title.size(), 2u);
  const IndexedImage frame = run.Frame(title[1].number);
  EXPECT_EQ(BrightestComponent(frame, 0, 254), 1);
  EXPECT_EQ(PaletteColor(frame, 63), (Rgb{0, 1, 0}));
  EXPECT_EQ(PaletteColor(frame, 254), (Rgb{1, 1, 0}));
  int band_pixels = 0;
  for (int i = 0; i < 25 * 320; ++i) band_pixels += frame.pixels[i] != 0 ? 1 : 0;
  EXPECT_GT(band_pixels, 7000) << "the top band is composed";
  // The first fade-out step darkens the one step of the fade-in, at the end of its frame.
  ExpectBlackFromThen(run, run.reads[1].time_ns + t.LongestFrameNs() * 11 / 10);
  const uint64_t text_mode = TextModeSwitchTime(run, run.reads[1].time_ns);
  EXPECT_GE(text_mode - run.reads[1].time_ns, 63 * t.ShortestFrameNs()) << "63 fade-out frames";
  EXPECT_LE(text_mode - run.reads[1].time_ns, 63 * t.LongestFrameNs());
}

// ---- The table.

const Scenario kScenarios[] = {
    {"EscHeldFromPowerOn",
     [](const SceneTimeline&) {
       return std::vector<KeyAction>{{0, "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs, CheckEscHeldFromPowerOn, nullptr, true},

    // Esc goes down while the greetings scene is being composed (its bands being copied).
    {"EscDownDuringGreetingsComposition",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{t.AfterFirstTitle() + 8 * kNsPerMs, "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ASSERT_EQ(run.reads.size(), 204u) << "one greetings frame, then both reads after the loop";
       ExpectReadValues(run, 0, 201, 0x00);
       ExpectReadValues(run, 201, 204, 0x01);
       ExpectReadTimesOfReference(run, 0, 202);
     }},

    // Esc goes down while the second title pass is being composed.
    {"EscDownDuringTitleComposition",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{t.AfterGreetings(1) + 8 * kNsPerMs, "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ExpectCycleEndsAtTitleTest(run, 403);
       ExpectReadValues(run, 0, 403, 0x00);
       ExpectReadTimesOfReference(run, 0, 404);
     }},

    // Pressed and released between two tests: the port reads 81h at every test after it.
    {"EscTappedBetweenTwoTitleTests",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{t.FirstTitleTest(20) + 3 * kNsPerMs, "down", "esc"},
                                     {t.FirstTitleTest(20) + 6 * kNsPerMs, "up", "esc"}};
     },
     Ending::kStillRunning, kReferenceUntilNs,
     [](const SceneTimeline&, const IntroRun& run) {
       EXPECT_EQ(run.trace, ReferenceRun().trace) << "the pictures differ from the run without keys";
       ExpectReadTimesOfReference(run, 0, ReferenceRun().reads.size());
       ExpectReadValues(run, 0, 20, 0x00);
       ExpectReadValues(run, 20, run.reads.size(), 0x81);
     }},

    {"EscTappedBetweenTheTwoReadsAfterGreetings",
     [](const SceneTimeline& t) {
       const uint64_t gap = t.AfterGreetings(1) - t.AfterGreetings(0);
       return std::vector<KeyAction>{{t.AfterGreetings(0) + gap / 4, "down", "esc"},
                                     {t.AfterGreetings(0) + gap * 3 / 4, "up", "esc"}};
     },
     Ending::kStillRunning, kReferenceUntilNs,
     [](const SceneTimeline&, const IntroRun& run) {
       EXPECT_EQ(run.trace, ReferenceRun().trace);
       ExpectReadTimesOfReference(run, 0, ReferenceRun().reads.size());
       ExpectReadValues(run, 0, 402, 0x00);
       ExpectReadValues(run, 402, run.reads.size(), 0x81);
     }},

    // A held key and Esc pressed after it: when the other key is let go, the port holds its
    // release code until Esc's typematic repeat sends 01h again.
    {"EscRepeatEndsTheCycleAfterAnotherKeyIsReleased",
     [](const SceneTimeline& t) {
       const uint64_t g = t.FirstTitleTest(10);
       return std::vector<KeyAction>{
           {g + 1 * kNsPerMs, "down", "a"}, {g + 2 * kNsPerMs, "down", "esc"}, {g + 3 * kNsPerMs, "up", "a"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline& t, const IntroRun& run) {
       const size_t end = FirstReadAfter(run.reads, t.FirstTitleTest(10) + 2 * kNsPerMs + kTypematicDelayNs);
       ExpectCycleEndsAtTitleTest(run, end);
       ExpectReadValues(run, 10, end, 0x9E);
       ExpectReadTimesOfReference(run, 0, end + 1);
     }},

    // Another key pressed while Esc is held takes the keyboard's repeat: Esc does not repeat
    // any more, and only a new press of Esc ends the cycle.
    {"AnotherKeyPressedWhileEscIsHeld",
     [](const SceneTimeline& t) {
       const uint64_t g = t.FirstTitleTest(10);
       return std::vector<KeyAction>{{g + 1 * kNsPerMs, "down", "esc"},
                                     {g + 2 * kNsPerMs, "down", "a"},
                                     {g + 3 * kNsPerMs, "up", "a"},
                                     {g + kNsPerSecond, "up", "esc"},
                                     {g + 1200 * kNsPerMs, "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline& t, const IntroRun& run) {
       const uint64_t g = t.FirstTitleTest(10);
       const size_t released = FirstReadAfter(run.reads, g + kNsPerSecond);
       const size_t end = FirstReadAfter(run.reads, g + 1200 * kNsPerMs);
       ExpectCycleEndsAtTitleTest(run, end);
       ExpectReadValues(run, 10, released, 0x9E);
       ExpectReadValues(run, released, end, 0x81);
       ExpectReadTimesOfReference(run, 0, end + 1);
     }},

    {"LetterWaitingAtTheExit",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{t.FirstTitleTest(30) + kNsPerMs, "tap", "a"},
                                     {Midway(t.FirstTitleTest(180), t.FirstTitleTest(181)), "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs, CheckSameAsEscAlone},

    // Twenty letters fill the 15-key buffer, so Esc's own key is dropped: the exit's key read
    // still finds a key waiting.
    {"KeyBufferFullAtTheExit",
     [](const SceneTimeline& t) {
       std::vector<KeyAction> keys = LetterTaps(t.FirstTitleTest(5), 120 * kNsPerMs, 20);
       keys.push_back({Midway(t.FirstTitleTest(180), t.FirstTitleTest(181)), "down", "esc"});
       return keys;
     },
     Ending::kCredit, kUntilEndNs, CheckSameAsEscAlone},

    {"FirstTitleCutAtFrame40",
     [](const SceneTimeline& t) { return EscSeenOnlyAt(t.FirstTitleTest(39), t.FirstTitleTest(40)); },
     Ending::kStillRunning, 20 * kNsPerSecond,
     [](const SceneTimeline&, const IntroRun& run) { CheckFirstTitleCutAt(40, run); }, nullptr, true},

    {"FirstTitleCutAtFrame100",
     [](const SceneTimeline& t) { return EscSeenOnlyAt(t.FirstTitleTest(99), t.FirstTitleTest(100)); },
     Ending::kStillRunning, 20 * kNsPerSecond,
     [](const SceneTimeline&, const IntroRun& run) { CheckFirstTitleCutAt(100, run); }, nullptr, true},

    // The greetings loop cut at frame 50 with Esc gone before the first read after it: the
    // white flash comes, and the second title pass shows the 151 frames left up to 201.
    {"GreetingsCutAtFrame50",
     [](const SceneTimeline& t) { return EscSeenOnlyAt(t.GreetingsTest(49), t.GreetingsTest(50)); },
     Ending::kStillRunning, 25 * kNsPerSecond,
     [](const SceneTimeline& t, const IntroRun& run) {
       ASSERT_GT(run.reads.size(), 405u);
       ExpectReadTimesOfReference(run, 0, 251);
       ExpectReadValues(run, 0, 250, 0x00);
       EXPECT_EQ(run.reads[250].value, 0x01);
       ExpectReadValues(run, 251, 404, 0x81);
       EXPECT_EQ(run.reads[251].time_ns - run.reads[250].time_ns, BackToBackReadsNs());
       EXPECT_EQ(run.reads[252].time_ns - run.reads[251].time_ns, ReadsAroundTheFlashNs())
           << "the white flash is set between the two reads";
       const size_t pair = NextReadPair(run, 252);
       EXPECT_GT(pair, 404u) << "no loop ends at a test in the title pass";
       // Tests 253..402 are title frames 51..200; frame 201 is untested; then the greetings
       // composition.
       for (size_t i = 254; i <= 403; ++i) ExpectOneFrameApart(run, i, "title frames 52..201");
       EXPECT_NEAR(static_cast<double>(run.reads[404].time_ns - run.reads[403].time_ns),
                   static_cast<double>(t.GreetingsTest(1) - t.AfterFirstTitle()),
                   static_cast<double>(t.LongestFrameNs() - t.ShortestFrameNs()));
     }},

    // Only the first read after the greetings loop sees Esc: no white flash (one palette
    // write fewer between the two reads), and the next title pass begins.
    {"OnlyTheFirstReadAfterGreetingsSeesEsc",
     [](const SceneTimeline& t) { return EscSeenOnlyAt(t.GreetingsTest(200), t.AfterGreetings(0)); },
     Ending::kStillRunning, kReferenceUntilNs,
     [](const SceneTimeline& t, const IntroRun& run) {
       ASSERT_GT(run.reads.size(), 410u);
       ExpectReadTimesOfReference(run, 0, 402);
       EXPECT_EQ(run.reads[401].value, 0x01);
       ExpectReadValues(run, 402, run.reads.size(), 0x81);
       EXPECT_EQ(run.reads[402].time_ns - run.reads[401].time_ns, BackToBackReadsNs());
       EXPECT_EQ(t.AfterGreetings(1) - t.AfterGreetings(0), ReadsAroundTheFlashNs())
           << "the flash: index and three components";
       // From then on the same work as without keys, one palette write earlier.
       const std::vector<PortSample>& reference = ReferenceRun().reads;
       for (size_t i = 403; i < run.reads.size() && i < reference.size(); ++i) {
         ASSERT_EQ(run.reads[i].time_ns - run.reads[i - 1].time_ns, reference[i].time_ns - reference[i - 1].time_ns)
             << "read " << i;
       }
     }},

    // Only the second read sees Esc: the flash was set, so the fade-out starts from a white
    // background that darkens together with the yellow of entry 63.
    {"OnlyTheSecondReadAfterGreetingsSeesEsc",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{Midway(t.AfterGreetings(0), t.AfterGreetings(1)), "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ASSERT_EQ(run.reads.size(), 403u);
       ExpectReadTimesOfReference(run, 0, 403);
       ExpectReadValues(run, 0, 402, 0x00);
       EXPECT_EQ(run.reads[402].value, 0x01);
       const IndexedImage start = run.Screenshot(0);
       const IndexedImage middle = run.Screenshot(1);
       EXPECT_GE(PaletteColor(start, 0).red, 60);
       for (const IndexedImage* image : {&start, &middle}) {
         const Rgb background = PaletteColor(*image, 0);
         EXPECT_EQ(background, (Rgb{background.red, background.red, background.red}));
         EXPECT_EQ(background.red, PaletteColor(*image, 63).red) << "entry 0 fades with the rest";
       }
       EXPECT_GE(PaletteColor(middle, 0).red, 20);
       EXPECT_LE(PaletteColor(middle, 0).red, 45);
     },
     [](const SceneTimeline& t) {
       return std::vector<uint64_t>{t.AfterGreetings(1) + 15 * kNsPerMs, t.AfterGreetings(1) + 30 * t.MedianFrameNs()};
     }},

    {"BothReadsAfterGreetingsSeeEsc",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{Midway(t.GreetingsTest(200), t.AfterGreetings(0)), "down", "esc"}};
     },
     Ending::kCredit, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ASSERT_EQ(run.reads.size(), 403u);
       ExpectReadValues(run, 401, 403, 0x01);
       EXPECT_EQ(run.reads[402].time_ns - run.reads[401].time_ns, BackToBackReadsNs()) << "no flash between the reads";
       for (size_t i = 0; i < 2; ++i) {
         const IndexedImage image = run.Screenshot(i);
         EXPECT_EQ(PaletteColor(image, 0), (Rgb{0, 0, 0})) << "screenshot " << i;
         EXPECT_GE(PaletteColor(image, 63).red, i == 0 ? 60 : 20) << "screenshot " << i;
       }
     },
     [](const SceneTimeline& t) {
       return std::vector<uint64_t>{t.AfterGreetings(0) + 15 * kNsPerMs, t.AfterGreetings(0) + 30 * t.MedianFrameNs()};
     }},

    // Later title passes show their palette from the first frame on.
    {"SecondTitlePassAtFullBrightness", [](const SceneTimeline&) { return std::vector<KeyAction>{}; },
     Ending::kStillRunning, kReferenceUntilNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ExpectGreetingsPalette(run.Screenshot(0));
       const IndexedImage title = run.Screenshot(1);
       ExpectTitlePalette(title);
       EXPECT_EQ(PaletteColor(title, 255), (Rgb{63, 63, 0}));
       int relief_pixels = 0;
       for (int i = 25 * 320; i < 161 * 320; ++i) relief_pixels += title.pixels[i] >= 129 ? 1 : 0;
       EXPECT_GT(relief_pixels, 1000) << "the lit relief";
     },
     [](const SceneTimeline& t) {
       return std::vector<uint64_t>{t.GreetingsTest(200), t.SecondTitleTest(2)};
     }},

    // A Ctrl-Break changes nothing in the scenes; the exit's key read acts on it, in mode 13h,
    // where the BIOS draws "^C" at the top left in colour 7 (of the scene's palette).
    {"CtrlBreakDuringTheScenes",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{Midway(t.FirstTitleTest(30), t.FirstTitleTest(31)), "down", "ctrl-break"},
                                     {Midway(t.FirstTitleTest(100), t.FirstTitleTest(101)), "down", "esc"}};
     },
     Ending::kBreak, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       ExpectCycleEndsAtTitleTest(run, 100);
       ExpectReadValues(run, 30, 100, 0xC6);
       ExpectReadTimesOfReference(run, 0, 101);
       ASSERT_FALSE(run.trace.empty());
       EXPECT_EQ(run.trace.back().mode, 0x13u) << "the break leaves mode 13h";
       // The break is acted on at once; the screen left shows in the refresh or two after it.
       EXPECT_LT(run.trace.back().time_ns, run.reads.back().time_ns + 30 * kNsPerMs) << "no fade-out ran";
       ExpectBiosTextInGraphicsMode(run.Screenshot(0), 0, 0, "^C", 7);
     },
     [](const SceneTimeline&) { return std::vector<uint64_t>{kUntilEndNs}; }},

    // A Ctrl-Break during the fade-out is acted on at the credit write: the fade-out runs to
    // its end, and the screen left is the text mode with the palette still blacked out.
    {"CtrlBreakDuringTheFadeOut",
     [](const SceneTimeline& t) {
       return std::vector<KeyAction>{{Midway(t.FirstTitleTest(100), t.FirstTitleTest(101)), "down", "esc"},
                                     {t.FirstTitleTest(101) + 500 * kNsPerMs, "down", "ctrl-break"}};
     },
     Ending::kBreak, kUntilEndNs,
     [](const SceneTimeline& t, const IntroRun& run) {
       ExpectCycleEndsAtTitleTest(run, 100);
       const std::vector<TraceEntry> graphics = GraphicsRefreshes(run, 0, UINT64_MAX);
       ASSERT_FALSE(graphics.empty());
       EXPECT_GE(graphics.back().time_ns, run.reads.back().time_ns + 62 * t.ShortestFrameNs()) << "the whole fade-out";
       ASSERT_FALSE(run.trace.empty());
       EXPECT_EQ(run.trace.back().mode, 0x03u);
       const IndexedImage left = run.Screenshot(0);
       EXPECT_EQ(left.width, 720) << "text mode";
       EXPECT_EQ(BrightestComponent(left, 0, 255), 0) << "the text palette stays black";
     },
     [](const SceneTimeline&) { return std::vector<uint64_t>{kUntilEndNs}; }},

    // The error line is drawn by the BIOS at the top left of the cleared mode 13h screen, in
    // light grey, and nothing else is.
    {"MemoryFor128KB", [](const SceneTimeline&) { return std::vector<KeyAction>{}; }, Ending::kRunError, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       EXPECT_TRUE(run.reads.empty());
       EXPECT_GE(run.trace.size(), 64u) << "the text screen faded out first";
       ASSERT_FALSE(run.trace.empty());
       EXPECT_EQ(run.trace.back().mode, 0x13u) << "the error leaves mode 13h";
       const std::string line = "Runtime error 203 at AllocateSurfaces.";
       EXPECT_EQ(run.out, line + "\n");
       const IndexedImage left = run.Screenshot(0);
       ExpectBiosTextInGraphicsMode(left, 0, 0, line + std::string(40 - line.size(), ' '), 7);
       EXPECT_EQ(std::count(left.pixels.begin() + 320 * 8, left.pixels.end(), 0), 320 * 192) << "below the line";
       EXPECT_EQ(PaletteColor(left, 7), (Rgb{42, 42, 42}));
       EXPECT_EQ(PaletteColor(left, 0), (Rgb{0, 0, 0}));
     },
     [](const SceneTimeline&) { return std::vector<uint64_t>{kUntilEndNs}; }, false, 128},

    {"MemoryFor64KB", [](const SceneTimeline&) { return std::vector<KeyAction>{}; }, Ending::kRunError, kUntilEndNs,
     [](const SceneTimeline&, const IntroRun& run) {
       EXPECT_TRUE(run.reads.empty());
       EXPECT_GE(run.trace.size(), 64u);
       ASSERT_FALSE(run.trace.empty());
       EXPECT_EQ(run.trace.back().mode, 0x13u);
     },
     nullptr, false, 64},
};

class IntroScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(IntroScenarioTest, Run) {
  const Scenario& scenario = GetParam();
  const SceneTimeline& timeline = Reference();
  ASSERT_GE(ReferenceRun().reads.size(), 410u) << "the run without keys is too short to place keys in";

  IntroRunRequest request;
  request.keys = scenario.keys(timeline);
  request.until_ns = scenario.until_ns;
  request.keep_frames = scenario.keep_frames;
  request.memory_kb = scenario.memory_kb;
  if (scenario.screenshots != nullptr) request.screenshot_times_ns = scenario.screenshots(timeline);
  const size_t final_screenshot = request.screenshot_times_ns.size();
  if (scenario.ending == Ending::kCredit) request.screenshot_times_ns.push_back(scenario.until_ns);
  const IntroRun run = RunIntro(scenario.name, request);
  ASSERT_FALSE(run.timed_out);

  // Until the first key, the run is the run without keys (except for the refresh that shows
  // the screen left after an exit).
  const uint64_t first_key = request.keys.empty() ? UINT64_MAX : request.keys.front().time_ns;
  const IntroRun& reference = ReferenceRun();
  const size_t before_exit = run.exit_status == 124 || run.trace.empty() ? run.trace.size() : run.trace.size() - 1;
  for (size_t i = 0; i < before_exit && i < reference.trace.size() && run.trace[i].time_ns < first_key; ++i) {
    ASSERT_EQ(run.trace[i], reference.trace[i]) << "refresh " << i << " before the first key";
  }
  for (size_t i = 0; i < run.reads.size() && i < reference.reads.size() && run.reads[i].time_ns < first_key; ++i) {
    ASSERT_EQ(run.reads[i].time_ns, reference.reads[i].time_ns) << "read " << i << " before the first key";
    ASSERT_EQ(run.reads[i].value, reference.reads[i].value) << "read " << i << " before the first key";
  }

  switch (scenario.ending) {
    case Ending::kCredit:
      EXPECT_EQ(run.exit_status, 0) << run.err;
      EXPECT_EQ(run.out, std::string(kCreditLine) + "\n");
      ASSERT_FALSE(run.trace.empty());
      EXPECT_EQ(run.trace.back().mode, 0x03u);
      ExpectCreditOnTextScreen(run.Screenshot(final_screenshot));
      break;
    case Ending::kBreak:
      EXPECT_EQ(run.exit_status, 255) << run.err;
      EXPECT_EQ(run.out, "^C\n");
      break;
    case Ending::kRunError:
      EXPECT_EQ(run.exit_status, 203) << run.err;
      EXPECT_EQ(run.out.rfind("Runtime error 203 at ", 0), 0u) << run.out;
      EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
      EXPECT_EQ(run.out.substr(run.out.size() - 2), ".\n") << run.out;
      break;
    case Ending::kStillRunning:
      EXPECT_EQ(run.exit_status, 124) << run.err;
      EXPECT_EQ(run.out, "");
      break;
  }
  scenario.check(timeline, run);
}

INSTANTIATE_TEST_SUITE_P(Intro, IntroScenarioTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
