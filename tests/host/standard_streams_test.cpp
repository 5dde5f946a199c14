// Standard streams a run is started without, or that cannot take what is written: a closed
// stream never hands its number to an output file (whose content would then get the credit
// line or the error lines), and a standard output that fails is reported once on standard
// error and gives status 4, after a run or after --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "tests/support/child_process.h"
#include "tests/support/credit_line.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"
#include "tests/support/test_files.h"

namespace {

struct StreamCase {
  const char* name;
  Stream out;
  Stream err;
  bool stdin_closed;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

const std::string kCredit = kCreditLine;

class StandardStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreamTest, OutputFilesHoldOnlyTheirOwnLines) {
  const StreamCase& c = GetParam();
  const std::string dir = MakeTempDir(std::string("streams-") + c.name);
  // Ends with the credit line on standard output, and "no recording" on standard error.
  std::vector<std::string> argv = {INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20",
                                   "--trace", dir + "/trace.txt", "--record-start", "99", "--record",
                                   dir + "/none.gif"};
  if (c.stdin_closed) argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"});
  const ChildResult run = RunChild(argv, c.out, c.err);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 4) << run.err;
  if (c.err.kind == Stream::Kind::kCaptured) {
    EXPECT_EQ(run.err.rfind("intro: no recording " + dir + "/none.gif", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  if (c.out.kind == Stream::Kind::kCaptured) {
    EXPECT_NE(run.out.find(kCredit), std::string::npos) << run.out;
  }
  const std::string trace = ReadFileBytes(dir + "/trace.txt");
  EXPECT_EQ(trace.find(kCredit), std::string::npos) << "the credit line went into the trace";
  EXPECT_EQ(trace.find("intro:"), std::string::npos) << "an error line went into the trace";
  EXPECT_GT(ReadTrace(dir + "/trace.txt").size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, StandardStreamTest,
    testing::Values(StreamCase{"stdout_closed", Stream::Closed(), Stream::Captured(), false},
                    StreamCase{"stderr_closed", Stream::Captured(), Stream::Closed(), false},
                    StreamCase{"all_closed", Stream::Closed(), Stream::Closed(), true}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Standard output closed by whoever started the run: nothing to report, status 0.
TEST(StandardStreams, AClosedStandardOutputIsNoFailure) {
  const std::string dir = MakeTempDir("streams-closed-out");
  const ChildResult run = RunChild({INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20", "--trace",
                                    dir + "/trace.txt"},
                                   Stream::Closed(), Stream::Captured());
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST(StandardStreams, AFullStandardOutputIsReportedOnceWithStatus4) {
  const ChildResult run = RunChild({INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20"},
                                   Stream::File("/dev/full"), Stream::Captured());
  EXPECT_EQ(run.exit_status, 4);
  EXPECT_EQ(run.err, "intro: cannot write to standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

// --help and --version print and run nothing: a standard output that cannot take their text
// is the run's only failure, reported in one line with status 4.
TEST(StandardStreams, HelpOrVersionIntoAFullStandardOutputGiveStatus4) {
  for (const char* program : {INTRO_BINARY, FONTDEMO_BINARY}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const ChildResult run = RunChild({program, option}, Stream::File("/dev/full"), Stream::Captured());
      EXPECT_EQ(run.exit_status, 4);
      const std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
      EXPECT_EQ(run.err, name + ": cannot write to standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
    }
  }
}

}  // namespace
