// Standard streams a run is started without, or that cannot take what is written: a closed
// stream never hands its number to an output file (whose content would then get the credit
// line or the error lines), and a standard output that fails is reported once on standard
// error and gives status 4, after a run or after --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "harness/child_process.h"
#include "harness/credit_line.h"
#include "harness/test_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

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
  std::vector<std::string> argv = {INTRO_BINARY,     "--headless", "--keys",   "1:down:esc",
                                   "--until",        "20",         "--trace",  dir + "/trace.txt",
                                   "--record-start", "99",         "--record", dir + "/none.gif"};
  if (c.stdin_closed) argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"});
  const ChildResult run = RunChild(argv, c.out, c.err);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 4) << run.err;
  if (c.err.kind == Stream::Kind::kCaptured) {
    EXPECT_EQ(run.err.rfind("intro: no recording \"" + dir + "/none.gif\"", 0), 0u) << run.err;
    // A closed standard output lost the credit line, which a second line says.
    const bool lost = c.out.kind == Stream::Kind::kClosed;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), lost ? 2 : 1) << run.err;
    EXPECT_EQ(run.err.find("standard output: it is closed; lost: \"" + kCredit + "\"\n") != std::string::npos, lost)
        << run.err;
  }
  if (c.out.kind == Stream::Kind::kCaptured) {
    EXPECT_NE(run.out.find(kCredit), std::string::npos) << run.out;
  }
  const std::string trace = ReadFileBytes(dir + "/trace.txt");
  EXPECT_EQ(trace.find(kCredit), std::string::npos) << "the credit line went into the trace";
  EXPECT_EQ(trace.find("intro:"), std::string::npos) << "an error line went into the trace";
  EXPECT_GT(ReadTrace(dir + "/trace.txt").size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Streams, StandardStreamTest,
                         testing::Values(StreamCase{"stdout_closed", Stream::Closed(), Stream::Captured(), false},
                                         StreamCase{"stderr_closed", Stream::Captured(), Stream::Closed(), false},
                                         StreamCase{"all_closed", Stream::Closed(), Stream::Closed(), true}),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Standard output closed by whoever started the run is one that cannot be written: what was
// to go there is named as lost, with status 4, and the files are still written. A run that
// writes nothing there has nothing lost.
TEST(StandardStreams, AClosedOrFullStandardOutputIsReportedOnceWithWhatWasLost) {
  const std::string credit = "; lost: \"Pralk and Veltrix intro coded by Morrbek // VKR\"\n";
  const struct {
    const char* name;
    Stream out;
    std::string err;
  } cases[] = {
      {"closed", Stream::Closed(), "intro: cannot write to standard output: it is closed" + credit},
      {"full", Stream::File("/dev/full"),
       "intro: cannot write to standard output: " + std::string(std::strerror(ENOSPC)) + credit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = MakeTempDir(std::string("streams-") + c.name);
    const ChildResult run =
        RunChild({INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20", "--trace", dir + "/trace.txt"},
                 c.out, Stream::Captured());
    EXPECT_EQ(run.exit_status, 4);
    EXPECT_EQ(run.err, c.err);
    EXPECT_GT(ReadFileBytes(dir + "/trace.txt").size(), 0u);
  }
  const ChildResult quiet =
      RunChild({INTRO_BINARY, "--headless", "--until", "1"}, Stream::Closed(), Stream::Captured());
  EXPECT_EQ(quiet.exit_status, 124);
  EXPECT_EQ(quiet.err, "intro: the program did not end within 1.000 s of emulated time\n");
}

// --help and --version print and run nothing: a standard output that cannot take their text
// (full or closed) is the run's only failure, reported in one line with status 4.
TEST(StandardStreams, HelpOrVersionIntoAFullStandardOutputGiveStatus4) {
  for (const char* program : {INTRO_BINARY, FONTDEMO_BINARY}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
      const std::string lost = option == std::string("--help") ? "; lost: \"Plays " + name : "; lost: \"" + name + " ";
      for (const auto& [out, reason] : {std::pair{Stream::File("/dev/full"), std::string(std::strerror(ENOSPC))},
                                        std::pair{Stream::Closed(), std::string("it is closed")}}) {
        SCOPED_TRACE(reason);
        const ChildResult run = RunChild({program, option}, out, Stream::Captured());
        EXPECT_EQ(run.exit_status, 4);
        EXPECT_EQ(run.err.rfind(name + ": cannot write to standard output: " + reason + lost, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      }
    }
  }
}

}  // namespace
