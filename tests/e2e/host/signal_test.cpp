// Signals that would end the process end a headless run at the next refresh instead: one
// line, the status 128 + the signal's number, a recording finished as a valid shorter file
// with one line saying so, the trace kept as far as the run went, and no temporary file
// left. SIGPIPE is no reason to die; a crash signal still removes the temporaries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <thread>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "tests/support/recorded_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

struct SignalCase {
  int signal_number;
  const char* name;
  int status;
  const char* reason;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

const SignalCase kSignals[] = {
    {SIGHUP, "SIGHUP", 129, "hung up (SIGHUP)"},     {SIGINT, "SIGINT", 130, "interrupted (SIGINT)"},
    {SIGQUIT, "SIGQUIT", 131, "quit (SIGQUIT)"},     {SIGUSR1, "SIGUSR1", 138, "stopped by SIGUSR1"},
    {SIGALRM, "SIGALRM", 142, "stopped by SIGALRM"}, {SIGTERM, "SIGTERM", 143, "terminated (SIGTERM)"},
};

size_t PngCount(const std::string& dir) {
  size_t count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) count += entry.path().extension() == ".png";
  return count;
}

void ExpectNoTemporaries(const std::string& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << "left behind: " << entry.path();
  }
}

class StopSignalTest : public testing::TestWithParam<std::tuple<SignalCase, const char*>> {};

TEST_P(StopSignalTest, FinishesTheRecordingAndEndsWithTheSignalsStatus) {
  const SignalCase& c = std::get<0>(GetParam());
  const std::string extension = std::get<1>(GetParam());
  if (extension == ".mp4" && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("signal-") + c.name + extension.substr(1));
  const std::string frames = dir + "/frames", record = dir + "/run" + extension;
  ChildProcess child;
  ASSERT_TRUE(child.Start({INTRO_BINARY, "--headless", "--until", "600", "--frames", frames, "--trace",
                           dir + "/trace.txt", "--record", record},
                          Stream::File(dir + "/out.txt"), Stream::File(dir + "/err.txt")));
  const bool started = WaitUntil([&] { return PngCount(frames) >= 20; });
  child.Signal(started ? c.signal_number : SIGKILL);
  const ChildResult run = child.Wait();
  ASSERT_TRUE(started) << "the run wrote no frames";
  ASSERT_EQ(run.signal, 0) << "ended by the signal itself, not by the host";
  EXPECT_EQ(run.exit_status, c.status);
  const std::string err = ReadFileBytes(dir + "/err.txt");
  const std::string stop_line = std::string("intro: ") + c.reason + "; the program was stopped\n";
  const std::string recorded = "intro: recorded \"" + record + "\", up to ";
  EXPECT_EQ(err.substr(0, stop_line.size()), stop_line) << err;
  EXPECT_EQ(err.substr(stop_line.size(), recorded.size()), recorded) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;

  const size_t refreshes = ReadTrace(dir + "/trace.txt").size();
  EXPECT_EQ(refreshes, PngCount(frames)) << "the trace goes as far as the frames";
  if (extension == ".gif") {
    EXPECT_GE(GifFrameCount(record), 2) << "a GIF that decodes, with what was shown";
  } else {
    EXPECT_EQ(VideoFrameCount(record), static_cast<int>(refreshes)) << "one video frame per refresh until the stop";
  }
  ExpectNoTemporaries(dir);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, StopSignalTest,
                         testing::Combine(testing::ValuesIn(kSignals), testing::Values(".gif", ".mp4")),
                         [](const testing::TestParamInfo<std::tuple<SignalCase, const char*>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + (std::get<1>(info.param) + 1);
                         });

// `intro ... | true`: standard output's reader is gone before the credit line comes.
TEST(StopSignals, AClosedPipeOnStandardOutputIsReportedAndTheOutputsComplete) {
  const std::string dir = MakeTempDir("signal-pipe");
  const ChildResult run = RunChild({INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20", "--record",
                                    dir + "/run.gif", "--trace", dir + "/trace.txt"},
                                   Stream::BrokenPipe(), Stream::Captured());
  EXPECT_EQ(run.signal, 0) << "killed by SIGPIPE";
  EXPECT_EQ(run.exit_status, 4) << run.err;
  EXPECT_NE(run.err.find("intro: cannot write to standard output: " + std::string(std::strerror(EPIPE))),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("intro: recorded \"" + dir + "/run.gif\"\n"), std::string::npos) << run.err;
  EXPECT_GE(GifFrameCount(dir + "/run.gif"), 2);
  EXPECT_GT(ReadTrace(dir + "/trace.txt").size(), 100u);
  ExpectNoTemporaries(dir);
}

// The run waits for a FIFO's reader before it starts; a signal meanwhile ends it at once,
// and the trace opened before it is not left behind.
TEST(StopSignals, ASignalWhileWaitingForAFifosReaderEndsTheRunAtOnce) {
  const std::string dir = MakeTempDir("signal-fifo");
  ASSERT_EQ(mkfifo((dir + "/ports").c_str(), 0644), 0);
  ChildProcess child;
  ASSERT_TRUE(child.Start(
      {INTRO_BINARY, "--headless", "--until", "20", "--trace", dir + "/trace.txt", "--port-log", dir + "/ports"},
      Stream::Captured(), Stream::Captured()));
  const auto trace_temporary_exists = [&] {
    for (const std::string& name : FileNamesIn(dir)) {
      if (name.find("trace.txt") != std::string::npos) return true;
    }
    return false;
  };
  const bool waiting = WaitUntil(trace_temporary_exists);
  child.Signal(waiting ? SIGTERM : SIGKILL);
  const ChildResult run = child.Wait(30);
  ASSERT_TRUE(waiting) << "the trace was never opened";
  EXPECT_EQ(run.exit_status, 143) << run.err;
  EXPECT_EQ(run.err, "intro: terminated (SIGTERM) before the program started\n");
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"ports"});
}

// A crash (SIGABRT here, as an abort() would give) still ends by its signal, and the
// temporaries of the recording and the trace go with the process.
TEST(StopSignals, ACrashSignalLeavesNoTemporary) {
  const std::string dir = MakeTempDir("signal-crash");
  rlimit no_core{0, 0};
  rlimit saved{};
  getrlimit(RLIMIT_CORE, &saved);
  setrlimit(RLIMIT_CORE, &no_core);  // the child inherits it: no core file
  ChildProcess child;
  const bool spawned = child.Start({INTRO_BINARY, "--headless", "--until", "600", "--frames", dir + "/frames",
                                    "--trace", dir + "/trace.txt", "--record", dir + "/run.gif"},
                                   Stream::Captured(), Stream::Captured());
  setrlimit(RLIMIT_CORE, &saved);
  ASSERT_TRUE(spawned);
  const bool started = WaitUntil([&] { return PngCount(dir + "/frames") >= 10; });
  child.Signal(started ? SIGABRT : SIGKILL);
  const ChildResult run = child.Wait();
  ASSERT_TRUE(started);
  EXPECT_EQ(run.signal, SIGABRT);
  ExpectNoTemporaries(dir);
  EXPECT_FALSE(fs::exists(dir + "/run.gif"));
}

}  // namespace
