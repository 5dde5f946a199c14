// A window run whose X server goes away (it ends or crashes) ends as one whose window was
// destroyed: status 125, one line saying why, the trace and the recording kept as valid,
// shorter files, no temporary left, and no message or status of Xlib's own. Each case has an
// X server of its own, which the test ends by its process id.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "tests/e2e/window/window_under_x.h"
#include "tests/support/recorded_files.h"

namespace {

// program, recording's extension, how the X server ends
struct LostServerCase {
  const char* name;
  const char* program;
  const char* extension;
  int server_signal;
};

class LostXServerTest : public testing::TestWithParam<LostServerCase> {};

TEST_P(LostXServerTest, EndsTheRunWith125AndKeepsTheTraceAndTheRecording) {
  const LostServerCase& c = GetParam();
  if (!MissingTool({"Xvfb"}).empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh test installs it)";
  const std::string extension = c.extension;
  if (extension == "mp4" && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("lost-x-server-") + c.name);
  VirtualXServer x;
  std::string error;
  ASSERT_TRUE(x.Start(MakeTempDir(std::string("lost-x-server-x-") + c.name), "1024x768x24", error)) << error;
  NoLeakChecksInChildren();
  const std::string recording = "run." + extension;
  ProgramRun run;
  ASSERT_TRUE(run.Start(dir, x.On({BuiltProgramPath(c.program), "--record", recording, "--trace", "trace.txt"})));
  ASSERT_TRUE(WaitForRefreshes(dir, "trace.txt", 20)) << "no refreshes; " << run.Err();
  x.End(c.server_signal, true);
  const ChildResult ended = run.Wait(60);
  ASSERT_FALSE(ended.timed_out) << "still running once the X server went away; " << run.Err();
  const std::string err = run.Err();
  EXPECT_EQ(ended.exit_status, 125) << err;
  const size_t refreshes =
      CheckStoppedRecordingRun(dir, c.program, recording, "the X server went away; the program was stopped", err);
  EXPECT_GE(refreshes, 20u) << "the trace is kept";
}

INSTANTIATE_TEST_SUITE_P(Servers, LostXServerTest,
                         testing::Values(LostServerCase{"FontDemoGifServerTerminated", "fontdemo", "gif", SIGTERM},
                                         LostServerCase{"IntroGifServerKilled", "intro", "gif", SIGKILL},
                                         LostServerCase{"FontDemoMp4ServerKilled", "fontdemo", "mp4", SIGKILL}),
                         [](const testing::TestParamInfo<LostServerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
