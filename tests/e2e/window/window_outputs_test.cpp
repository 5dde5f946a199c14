// The window host's outputs on a virtual X server of each case's own:
// - --trace, --port-log, --frames and --screenshot write in the window what a headless run
//   writes, and --present-log names the trace's refreshes in the order shown;
// - a recording (.gif, .mp4) is finished as a valid shorter file when the run is stopped by
//   closing the window, by another client destroying it, or by SIGINT, SIGTERM or SIGHUP,
//   with one line saying so and the documented status, and nothing else is left;
// - Ctrl+F6 started and stopped while paused (no refresh between) is an error and no file.
//
// fontdemo waits for any key in mode 13h, then exits 0; port_poller reads port 60h once a
// refresh and exits with the scan code of the first key.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/capture/png_file.h"
#include "tests/e2e/window/window_under_x.h"
#include "tests/support/recorded_files.h"

namespace {

constexpr int kEndSeconds = 60;  // a run asked to end has ended by then

// A parameterised test's name holds a slash, as in
// "IsFinishedWithOneLineAndTheStatusAndNothingElseLeft/CloseGif". It goes into folder names, where
// the slash would mean a nested folder, so it becomes a dash. Call this only while a test is
// running: gtest has no current test info otherwise.
std::string CaseName() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// Compares the decoded images, so two files packed differently but with equal pixels and palettes
// count as the same. On false, `why` holds either the reader's error or the kind of difference.
bool SameIndexedFiles(const std::string& a_path, const std::string& b_path, std::string& why) {
  IndexedImage a, b;
  if (!ReadIndexedPng(a_path, a, why) || !ReadIndexedPng(b_path, b, why)) return false;
  // Sizes are checked apart from the pixels, since a 2x3 and a 3x2 picture can hold the same six
  // values in the same order.
  if (a.width != b.width || a.height != b.height) {
    why = "sizes differ";
    return false;
  }
  // Equal indices under different palettes show different colours, so both have to match.
  if (a.pixels != b.pixels || a.palette != b.palette) {
    why = "pixels or palettes differ";
    return false;
  }
  return true;
}

// What is wrong with a present log against its trace: "" when each line names a refresh of
// the trace, both its fields later than the line's before.
std::string PresentLogProblem(const std::string& trace_path, const std::string& present_path) {
  std::set<unsigned long long> refreshes;
  for (const std::string& line : SplitLines(ReadFileBytes(trace_path))) {
    std::istringstream fields(line);
    unsigned long long number = 0;
    // Only the first field of a trace line is used. A line that does not begin with a number fails
    // the extraction and adds nothing.
    if (fields >> number) refreshes.insert(number);
  }
  const std::vector<std::string> lines = SplitLines(ReadFileBytes(present_path));
  // Without this, an empty log would pass: the loop below would have nothing to object to.
  if (lines.empty()) return "no presentation";
  // These hold the fields of the line before. They mean nothing until the first line is read,
  // which is why the order check below starts at the second.
  unsigned long long wall = 0, shown = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string where = "line " + std::to_string(i + 1);
    const size_t space = line.find(' ');
    // Accepts exactly digits, one space, digits: "12 7" passes, while "12", " 7", "12 " and "1 2
    // 3" are returned as the problem. It has to come before std::stoull, which throws when it
    // finds no digits.
    if (space == std::string::npos || space == 0 || space + 1 == line.size() ||
        line.find_first_not_of("0123456789 ") != std::string::npos || line.find(' ', space + 1) != std::string::npos) {
      return where + ": " + line;
    }
    const unsigned long long line_wall = std::stoull(line.substr(0, space));
    const unsigned long long line_shown = std::stoull(line.substr(space + 1));
    if (refreshes.count(line_shown) == 0) return "refresh " + std::to_string(line_shown) + " is not in the trace";
    if (i > 0 && (line_wall <= wall || line_shown <= shown)) return where + " is not after the one before";
    wall = line_wall;
    shown = line_shown;
  }
  return "";
}

// Each case gets a fresh fixture from gtest, and so its own X server and its own work folder.
// Skips and failed assertions in SetUp keep the test body from running.
class WindowOutputsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = MissingTool({"Xvfb", "xdotool", "xprop"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/setup.sh test installs it)";
    request_window_close_ = BuiltXTool("request_window_close");
    if (request_window_close_.empty()) GTEST_SKIP() << "the X tools were built without X11";
    work_ = MakeTempDir("window-outputs-" + CaseName());
    std::string error;
    ASSERT_TRUE(x_.Start(MakeTempDir("x-window-outputs-" + CaseName()), "1024x768x24", error)) << error;
    // Has to come before a case starts its program or any X tool, because they are to find this
    // server and not the display the tests were started from.
    x_.UseForThisProcess();
    NoLeakChecksInChildren();
  }

  // A folder of its own in the case's for one run.
  std::string RunDir(const std::string& name) {
    const std::string dir = work_ + "/" + name;
    std::filesystem::create_directories(dir);
    return dir;
  }

  // Path of the helper that asks a window to close. SetUp fills it, and the kClose cases run it.
  std::string request_window_close_;
  std::string work_;
  VirtualXServer x_;
};

// program, key script, exit code
struct SameOutputsCase {
  const char* name;
  const char* program;
  const char* keys;
  // Expected of the window run and of the headless run alike.
  int status;
};

// WindowOutputsTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SameOutputsAsHeadlessTest : public WindowOutputsTest, public testing::WithParamInterface<SameOutputsCase> {};

TEST_P(SameOutputsAsHeadlessTest, TraceAndPortLogFramesAndScreenshotInTheWindowEqualHeadlessAndThePresentLog) {
  const SameOutputsCase& c = GetParam();
  const std::string program = BuiltProgramPath(c.program);
  std::string dirs[2];
  // The flag is also the index into `dirs`: false, the window, fills 0 and true, headless, fills
  // 1. The references taken after the loop rely on this.
  for (const bool headless : {false, true}) {
    const std::string host = headless ? "headless" : "window";
    const std::string dir = RunDir(host);
    dirs[headless] = dir;
    std::vector<std::string> argv = {program};
    if (headless) {
      argv.push_back("--headless");
    } else {
      argv.insert(argv.end(), {"--present-log", "presents.txt"});
    }
    // Both runs get the same relative names, and each run's files are read back from its own
    // folder. The scripted key ends either program, so the screenshot's moment of 0.5 s has to lie
    // before it.
    argv.insert(argv.end(), {"--keys", c.keys, "--trace", "trace.txt", "--port-log", "ports.txt", "--frames", "frames",
                             "--screenshot", "0.5:shot.png"});
    ProgramRun run;
    ASSERT_TRUE(run.Start(dir, argv));
    const ChildResult ended = run.Wait(kEndSeconds);
    EXPECT_EQ(ended.exit_status, c.status) << c.name << " in the " << host << ": " << run.Err();
  }
  const std::string& window = dirs[0];
  const std::string& headless = dirs[1];
  for (const char* file : {"trace.txt", "ports.txt"}) {
    const std::string written = ReadFileBytes(window + "/" + file);
    // The trace must also hold something, or two runs that traced nothing would count as equal. An
    // empty port log is accepted if both are empty. The std::string makes the comparison one of
    // text, not of pointers.
    EXPECT_TRUE(written == ReadFileBytes(headless + "/" + file) &&
                (!written.empty() || file != std::string("trace.txt")))
        << c.name << ": the window's " << file << " differs from the headless one";
  }
  const std::set<std::string> frames = FileNamesIn(window + "/frames");
  const std::set<std::string> headless_frames = FileNamesIn(headless + "/frames");
  EXPECT_EQ(frames, headless_frames) << c.name << ": the window wrote frames " << frames.size() << ", headless "
                                     << headless_frames.size();
  // Contents are compared only when both runs wrote the same names; a differing set has already
  // been reported above. The assertion in the loop ends the whole test at the first differing
  // frame, so the screenshot and present log are then not compared.
  if (frames == headless_frames) {
    for (const std::string& frame : frames) {
      std::string why;
      ASSERT_TRUE(SameIndexedFiles(window + "/frames/" + frame, headless + "/frames/" + frame, why))
          << c.name << ": " << frame << " differs: " << why;
    }
  }
  std::string why;
  EXPECT_TRUE(SameIndexedFiles(window + "/shot.png", headless + "/shot.png", why))
      << c.name << ": the screenshot differs: " << why;
  // Each presentation shows a refresh of the trace, later ones later refreshes.
  EXPECT_EQ(PresentLogProblem(window + "/trace.txt", window + "/presents.txt"), "") << c.name << ": --present-log";
}

// The status 30 is 0x1E, the scan code of the A key that the script taps; fontdemo exits with 0
// whichever key it gets.
INSTANTIATE_TEST_SUITE_P(Programs, SameOutputsAsHeadlessTest,
                         testing::Values(SameOutputsCase{"FontDemo", "fontdemo", "1:tap:space", 0},
                                         SameOutputsCase{"PortPoller", "port_poller", "1:tap:a", 30}),
                         [](const testing::TestParamInfo<SameOutputsCase>& info) {
                           return std::string(info.param.name);
                         });

// how it is stopped, its status, its line; the recording's extension
enum class Stop { kClose, kDestroy, kSignal };

// `signal_number` is read only for kSignal and is 0 in the other cases. `line` is the message that
// CheckStoppedRecordingRun is given to look for along with the run's stderr.
struct StopCase {
  const char* name;
  Stop how;
  int signal_number;
  int status;
  const char* line;
  const char* extension;
};

class StoppedRecordingTest : public WindowOutputsTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StoppedRecordingTest, IsFinishedWithOneLineAndTheStatusAndNothingElseLeft) {
  const StopCase& c = GetParam();
  const std::string extension = c.extension;
  // Only the mp4 cases depend on ffmpeg; the gif ones run without it.
  if (extension == "mp4" && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = RunDir("run");
  const std::string recording = "run." + extension;
  ProgramRun run;
  ASSERT_TRUE(run.Start(dir, {FONTDEMO_BINARY, "--record", recording, "--trace", "trace.txt"}));
  const std::string window = FindWindow(run.pid());
  ASSERT_FALSE(window.empty()) << "no window; " << run.Err();
  // The stop has to come after some refreshes: a recording that saw none ends in an error and
  // leaves no file, as the paused case below shows.
  ASSERT_TRUE(WaitForRefreshes(dir, "trace.txt", 20)) << "no refreshes; " << run.Err();
  switch (c.how) {
    case Stop::kClose: ASSERT_EQ(RunProcess({request_window_close_, window}, 20).exit_status, 0); break;
    case Stop::kDestroy:  // destroys it: no close request reaches SDL
      ASSERT_EQ(Xdotool({"windowclose", window}).exit_status, 0);
      break;
    case Stop::kSignal: run.Signal(c.signal_number); break;
  }
  const ChildResult ended = run.Wait(kEndSeconds);
  // Ends the test here for a run that outlasted the wait, before its status and its folder are
  // judged as those of a finished run.
  ASSERT_FALSE(ended.timed_out) << "still running; " << run.Err();
  const std::string err = run.Err();
  EXPECT_EQ(ended.exit_status, c.status) << err;
  CheckStoppedRecordingRun(dir, "fontdemo", recording, c.line, err);
}

// The signal cases expect 128 plus the signal's number: SIGINT is 2 and gives 130, SIGTERM 15
// gives 143, SIGHUP 1 gives 129. Closing and destroying the window share one status, 125, and one
// line.
INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedRecordingTest,
    testing::Values(
        StopCase{"CloseGif", Stop::kClose, 0, 125, "window closed; the program was stopped", "gif"},
        StopCase{"CloseMp4", Stop::kClose, 0, 125, "window closed; the program was stopped", "mp4"},
        StopCase{"DestroyGif", Stop::kDestroy, 0, 125, "window closed; the program was stopped", "gif"},
        StopCase{"DestroyMp4", Stop::kDestroy, 0, 125, "window closed; the program was stopped", "mp4"},
        StopCase{"SigintGif", Stop::kSignal, SIGINT, 130, "interrupted (SIGINT); the program was stopped", "gif"},
        StopCase{"SigintMp4", Stop::kSignal, SIGINT, 130, "interrupted (SIGINT); the program was stopped", "mp4"},
        StopCase{"SigtermGif", Stop::kSignal, SIGTERM, 143, "terminated (SIGTERM); the program was stopped", "gif"},
        StopCase{"SigtermMp4", Stop::kSignal, SIGTERM, 143, "terminated (SIGTERM); the program was stopped", "mp4"},
        StopCase{"SighupGif", Stop::kSignal, SIGHUP, 129, "hung up (SIGHUP); the program was stopped", "gif"},
        StopCase{"SighupMp4", Stop::kSignal, SIGHUP, 129, "hung up (SIGHUP); the program was stopped", "mp4"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The pause keeps refreshes from coming between the two Ctrl+F6 presses. Each step waits for a
// visible sign of the one before (title, stdout, stderr), so the keys cannot overtake the state
// they depend on.
TEST_F(WindowOutputsTest, CtrlF6OnAndOffWhilePausedRecordsNothingAndTheRunGoesOn) {
  const std::string dir = RunDir("paused-gif");
  ProgramRun run;
  ASSERT_TRUE(run.Start(dir, {FONTDEMO_BINARY, "--capture-dir", "capture", "--trace", "trace.txt"}));
  const std::string window = FindWindow(run.pid());
  ASSERT_FALSE(window.empty()) << "no window for the paused recording; " << run.Err();
  ASSERT_TRUE(WaitForRefreshes(dir, "trace.txt", 5));
  TitleLog titles;
  // Started before the pause key is pressed, so that the title change it causes falls within the
  // log. The log lies in the case's folder, outside the run's.
  ASSERT_TRUE(titles.Start(window, work_ + "/titles.txt"));
  FocusWindow(window);
  ASSERT_TRUE(Press("alt+Pause"));
  ASSERT_TRUE(titles.WaitFor("fontdemo - paused")) << "no pause; " << titles.SeenText();
  ASSERT_TRUE(Press("ctrl+F6"));
  // The second press must find the recording already on, so the line announcing it is awaited
  // first.
  EXPECT_TRUE(WaitForLine(dir + "/stdout", "fontdemo: recording \"capture/fontdemo-0001.gif\""))
      << "Ctrl+F6 started nothing";
  ASSERT_TRUE(Press("ctrl+F6"));
  EXPECT_TRUE(WaitUntil([&] { return !run.Err().empty(); })) << "no line on stderr";
  const std::string err = run.Err();
  const std::string expected = "fontdemo: no GIF recording: no refresh came while it was on ";
  // `rfind` from position 0 is a test for a prefix: the line must begin with `expected`, and what
  // follows it is left open. It must also be the only line.
  EXPECT_TRUE(SplitLines(err).size() == 1 && err.rfind(expected, 0) == 0)
      << "Ctrl+F6 while paused: stderr '" << err << "'";
  EXPECT_TRUE(FileNamesIn(dir + "/capture").empty()) << "Ctrl+F6 while paused left a file";
  EXPECT_TRUE(run.Running()) << "Ctrl+F6 while paused ended the run";
  // The pause has to be lifted first, so that the program runs again and can take the space key,
  // which ends it with status 0.
  ASSERT_TRUE(Press("alt+Pause"));
  ASSERT_TRUE(Press("space"));
  const ChildResult ended = run.Wait(kEndSeconds);
  EXPECT_EQ(ended.exit_status, 0) << "after the pause; " << run.Err();
  // Counted again after the end: resuming and exiting must add nothing to the one line already
  // there.
  EXPECT_EQ(SplitLines(run.Err()).size(), 1u) << run.Err();
}

}  // namespace
