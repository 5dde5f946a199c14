// The window opened on a moment, under a virtual X server: `intro --start-at 5` shows only
// the refresh that a headless run shows at 5 s until Alt+Right, then the next one, and
// Alt+Left rebuilds the first again; the trace still covers the run from power-on once. A
// rebuilt run is given again what the window gave the first (a speed change).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/program_path.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

constexpr uint64_t kStartAtNs = 5000000000;

// The title's moment: seconds to the nearest millisecond.
std::string PausedAt(uint64_t time_ns) {
  const unsigned long long ms = (time_ns + 500000) / 1000000;
  char text[64];
  std::snprintf(text, sizeof text, "intro - paused at %llu.%03llu s", ms / 1000, ms % 1000);
  return text;
}

class WindowMomentTest : public testing::Test {
 protected:
  void SetUp() override {
    xdotool_ = FindOnPath("xdotool");
    if (xdotool_.empty()) GTEST_SKIP() << "xdotool is not installed: the window is not checked";
    std::string error;
    if (!x_server_.Start(MakeTempDir("window-moment-x"), "1024x768x24", error)) {
      GTEST_SKIP() << error << ": the window is not checked";
    }
    // The programs and xdotool started from here use the test's own X server.
    x_server_.UseForThisProcess();
    // In a sanitizer build, the X11, GL and D-Bus libraries under SDL keep a few allocations
    // until exit; the window host's own code has its leak checks in the unit tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }

  ProcessResult Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {xdotool_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, 20);
  }

  // The window of the program: the only one on this X server with that name.
  std::string FindWindow(const char* name) {
    std::string window;
    WaitUntil([&] {
      const ProcessResult found = Xdotool({"search", "--onlyvisible", "--name", std::string("^") + name});
      window = found.out.substr(0, found.out.find('\n'));
      return found.exit_status == 0 && !window.empty();
    });
    return window;
  }

  // Waits (at most a minute) for the title; the last one seen otherwise.
  std::string WaitForTitle(const std::string& window, const std::string& title) {
    std::string seen;
    WaitUntil([&] {
      const ProcessResult named = Xdotool({"getwindowname", window});
      seen = named.out.substr(0, named.out.find('\n'));
      return seen == title;
    });
    return seen;
  }

  void Press(const std::string& window, const std::string& chord) {
    Xdotool({"windowfocus", "--sync", window});
    const ProcessResult pressed = Xdotool({"key", "--delay", "50", chord});
    EXPECT_EQ(pressed.exit_status, 0) << chord << ": " << pressed.err;
  }

  // The headless run's trace up to `until`, read back.
  std::vector<TraceEntry> HeadlessTrace(const std::string& dir, const char* until) {
    const std::string path = dir + "/reference.txt";
    const ProcessResult headless = RunProcess({INTRO_BINARY, "--headless", "--until", until, "--trace", path}, 120);
    EXPECT_EQ(headless.exit_status, 124) << headless.err;
    return ReadTrace(path);
  }

  std::string xdotool_;
  VirtualXServer x_server_;
};

// Exact decimal seconds, as the options read them.
std::string Seconds(uint64_t ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%llu.%09llu", static_cast<unsigned long long>(ns / 1000000000),
                static_cast<unsigned long long>(ns % 1000000000));
  return text;
}

// The index of the refresh on show at `time_ns`: the newest complete by then.
size_t RefreshAt(const std::vector<TraceEntry>& trace, uint64_t time_ns) {
  size_t at = 0;
  while (at + 1 < trace.size() && trace[at + 1].time_ns <= time_ns) ++at;
  return at;
}

IndexedImage Decoded(const std::string& path) {
  IndexedImage image;
  std::string error;
  EXPECT_TRUE(ReadIndexedPng(path, image, error)) << error;
  return image;
}

bool SamePicture(const IndexedImage& a, const IndexedImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette;
}

// Reads a --present-log: the number of each refresh presented, in order.
std::vector<uint64_t> PresentedRefreshes(const std::string& path) {
  std::vector<uint64_t> refreshes;
  std::istringstream lines(ReadFileBytes(path));
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long long shown_ns = 0, number = 0;
    if (std::sscanf(line.c_str(), "%llu %llu", &shown_ns, &number) != 2) {
      ADD_FAILURE() << "present log line \"" << line << "\"";
      continue;
    }
    refreshes.push_back(number);
  }
  return refreshes;
}

// Consecutive repeats as one: a redraw of the window shows the same refresh again.
std::vector<uint64_t> Collapsed(const std::vector<uint64_t>& numbers) {
  std::vector<uint64_t> collapsed;
  for (const uint64_t number : numbers) {
    if (collapsed.empty() || collapsed.back() != number) collapsed.push_back(number);
  }
  return collapsed;
}

TEST_F(WindowMomentTest, OpensPausedOnTheHeadlessPictureAtItsMomentAndStepsBothWays) {
  const std::string dir = MakeTempDir("window-moment");
  const std::vector<TraceEntry> native = HeadlessTrace(dir, "5.1");
  const size_t at_moment = RefreshAt(native, kStartAtNs);
  ASSERT_LT(at_moment + 1, native.size());
  const TraceEntry& shown = native[at_moment];
  const TraceEntry& next = native[at_moment + 1];

  const std::string present_log = dir + "/present.txt";
  const std::string trace = dir + "/trace.txt";
  ChildProcess intro;
  ASSERT_TRUE(intro.Start({INTRO_BINARY, "--start-at", "5", "--present-log", present_log, "--trace", trace, "--until",
                           "120", "--capture-dir", dir + "/capture"},
                          Stream::Captured(), Stream::Captured()));
  const std::string window = FindWindow("intro");
  ASSERT_FALSE(window.empty()) << "no window";
  EXPECT_EQ(WaitForTitle(window, "intro - paused at 5.000 s"), "intro - paused at 5.000 s");
  Press(window, "alt+Right");
  EXPECT_EQ(WaitForTitle(window, PausedAt(next.time_ns)), PausedAt(next.time_ns));
  Press(window, "alt+Left");
  EXPECT_EQ(WaitForTitle(window, PausedAt(shown.time_ns)), PausedAt(shown.time_ns));
  intro.Signal(SIGTERM);
  const ChildResult result = intro.Wait(60);
  EXPECT_EQ(result.exit_status, 143) << result.err;

  // The refresh at 5 s until Alt+Right, the next one, and after Alt+Left the first again.
  EXPECT_EQ(Collapsed(PresentedRefreshes(present_log)),
            (std::vector<uint64_t>{shown.number, next.number, shown.number}));
  // The trace holds the run from power-on up to the refresh shown before the step back, once:
  // the rebuild wrote nothing again, and every line is the headless run's.
  const std::vector<TraceEntry> window_trace = ReadTrace(trace);
  ASSERT_EQ(window_trace.size(), at_moment + 1);
  for (size_t i = 0; i < window_trace.size(); ++i) {
    SCOPED_TRACE("refresh " + std::to_string(i));
    EXPECT_EQ(window_trace[i], native[i]);
  }
}

// Ctrl+F11 while paused on 2 s slows the machine from that refresh on. Ten steps later the
// picture is not the headless one; ten steps back and ten on, each step back a rebuild from
// power-on, the picture is the slowed one again: the rebuilt runs were given the change at
// the refresh it came at.
TEST_F(WindowMomentTest, ARebuiltRunIsGivenTheSpeedChangeAgainAtItsRefresh) {
  constexpr int kSteps = 10;
  const std::string dir = MakeTempDir("window-moment-speed");
  const std::vector<TraceEntry> native = HeadlessTrace(dir, "2.5");
  const size_t at_moment = RefreshAt(native, 2000000000);
  ASSERT_LT(at_moment + kSteps, native.size());
  const uint64_t later_ns = native[at_moment + kSteps].time_ns;
  const std::string headless_shot = dir + "/headless.png";
  const ProcessResult headless = RunProcess(
      {INTRO_BINARY, "--headless", "--until", "2.5", "--screenshot", Seconds(later_ns) + ":" + headless_shot}, 120);
  ASSERT_EQ(headless.exit_status, 124) << headless.err;

  const std::string capture = dir + "/capture";
  ChildProcess intro;
  ASSERT_TRUE(intro.Start({INTRO_BINARY, "--start-at", "2", "--until", "120", "--capture-dir", capture},
                          Stream::Captured(), Stream::Captured()));
  const std::string window = FindWindow("intro");
  ASSERT_FALSE(window.empty()) << "no window";
  ASSERT_EQ(WaitForTitle(window, "intro - paused at 2.000 s"), "intro - paused at 2.000 s");
  Press(window, "ctrl+F11");
  EXPECT_EQ(WaitForTitle(window, "intro - speed 75%"), "intro - speed 75%");
  const auto step = [&](const char* chord, size_t to) {
    Press(window, chord);
    EXPECT_EQ(WaitForTitle(window, PausedAt(native[to].time_ns)), PausedAt(native[to].time_ns)) << chord;
  };
  const auto screenshot = [&](const std::string& name) {
    Press(window, "ctrl+F5");
    // The name is taken (an empty file) before the picture is renamed onto it, complete.
    const std::string path = capture + "/" + name;
    IndexedImage image;
    std::string error;
    EXPECT_TRUE(WaitUntil([&] { return ReadIndexedPng(path, image, error); })) << "no " << path << ": " << error;
    return image;
  };
  for (int i = 1; i <= kSteps; ++i) step("alt+Right", at_moment + i);
  const IndexedImage slowed = screenshot("intro-0001.png");
  for (int i = kSteps - 1; i >= 0; --i) step("alt+Left", at_moment + i);
  for (int i = 1; i <= kSteps; ++i) step("alt+Right", at_moment + i);
  const IndexedImage again = screenshot("intro-0002.png");
  intro.Signal(SIGTERM);
  EXPECT_EQ(intro.Wait(60).exit_status, 143);

  EXPECT_FALSE(SamePicture(slowed, Decoded(headless_shot))) << "the slower machine draws another picture";
  EXPECT_TRUE(SamePicture(slowed, again)) << "the rebuilt run lost the speed change";
}

}  // namespace
