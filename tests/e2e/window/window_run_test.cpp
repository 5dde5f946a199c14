// The window host's --record checks come before the window: a recording that cannot be
// made gives one line and status 4 (a name of no known kind: 2, a usage error) even where no
// window could open (no display is set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "tests/support/run_process.h"

namespace {

struct RecordCase {
  const char* name;
  std::string file;   // under the test's folder
  bool with_path;     // PATH as the tests have it, else one without ffmpeg
  const char* named;  // what the line names
  int status;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name << ": " << c.file; }

class WindowRecordOptionTest : public testing::TestWithParam<RecordCase> {};

TEST_P(WindowRecordOptionTest, FailsBeforeTheWindowWithOneLineAndItsStatus) {
  const RecordCase& c = GetParam();
  const std::string dir = MakeTempDir(std::string("window-record-") + c.name);
  const char* path = std::getenv("PATH");
  const std::vector<std::string> environment = {
      c.with_path ? std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin") : "PATH=" + dir};
  const ProcessResult result =
      RunProcess({FONTDEMO_BINARY, "--record", dir + "/" + c.file, "--keys", "0.1:tap:space"}, 60, environment);
  EXPECT_EQ(result.exit_status, c.status) << result.err;
  EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no partial file";
}

INSTANTIATE_TEST_SUITE_P(Recordings, WindowRecordOptionTest,
                         testing::Values(RecordCase{"missing-folder", "missing/run.gif", true, "missing/run.gif", 4},
                                         RecordCase{"no-ffmpeg", "run.mp4", false, "ffmpeg", 4},
                                         RecordCase{"unknown-kind", "run.avi", true, "run.avi", 2}),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace

namespace {

// The present log is opened with the other outputs, before the window: where no display is
// set, a log that cannot be written still gives its own line and status.
struct PresentLogCase {
  const char* name;
  std::vector<std::string> (*arguments)(const std::string& dir);
  int status;
  std::vector<std::string> (*named)(const std::string& dir);  // what the one line names
};

void PrintTo(const PresentLogCase& c, std::ostream* out) { *out << c.name; }

class WindowPresentLogTest : public testing::TestWithParam<PresentLogCase> {};

TEST_P(WindowPresentLogTest, FailsBeforeTheWindowWithOneLine) {
  const PresentLogCase& c = GetParam();
  const std::string dir = MakeTempDir(std::string("window-present-log-") + c.name);
  std::vector<std::string> argv = {FONTDEMO_BINARY, "--keys", "0.1:tap:space"};
  for (const std::string& argument : c.arguments(dir)) argv.push_back(argument);
  const ProcessResult result = RunProcess(argv, 60, {"PATH=/usr/bin:/bin", "HOME=/tmp"});
  EXPECT_EQ(result.exit_status, c.status) << result.err;
  for (const std::string& named : c.named(dir)) EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "no file";
}

INSTANTIATE_TEST_SUITE_P(
    PresentLogs, WindowPresentLogTest,
    testing::Values(
        PresentLogCase{"missing_folder",
                       [](const std::string& d) {
                         return std::vector<std::string>{"--present-log", d + "/no/p.txt"};
                       },
                       4, [](const std::string& d) { return std::vector<std::string>{d + "/no/p.txt"}; }},
        PresentLogCase{
            "same_as_the_trace",
            [](const std::string& d) {
              return std::vector<std::string>{"--trace", d + "/t.txt", "--present-log", d + "/t.txt"};
            },
            2,
            [](const std::string& d) {
              return std::vector<std::string>{"--trace \"" + d + "/t.txt\"", "--present-log \"" + d + "/t.txt\""};
            }}),
    [](const testing::TestParamInfo<PresentLogCase>& info) { return std::string(info.param.name); });

}  // namespace
