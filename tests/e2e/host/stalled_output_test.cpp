// A stop signal ends the run at once even where a read or a write cannot go on: a recorder
// whose ffmpeg takes no more input (it never reads, or nothing reads its output), a GIF
// written into a FIFO nobody reads, or a ROM font FIFO whose writer never writes. ffmpeg is
// ended with the host, never left running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "tests/support/recorded_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

// The lines in the trace's temporary so far: the refreshes the run has reached.
size_t TraceLinesSoFar(const std::string& dir) {
  for (const std::string& name : FileNamesIn(dir)) {
    if (name.find("trace.txt") == std::string::npos) continue;
    const std::string text = ReadFileBytes(dir + "/" + name);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  return 0;
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the FIFO read by `reader` is full: its writer waits there. A writer that merely
// starts slowly (ffmpeg on a loaded machine) leaves it short of that, and may still finish
// into what room is left once the run stops.
bool FifoFull(int reader) {
  int unread = 0;
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  constexpr int kPageBytes = 4096;  // the last page of a pipe may be left partly empty
  return capacity > 0 && ioctl(reader, FIONREAD, &unread) == 0 && unread >= capacity - kPageBytes;
}

// An ffmpeg that starts, notes its process id and never reads a byte.
std::string WriteNeverReadingFfmpeg(const std::string& dir) {
  const std::string bin = dir + "/bin";
  fs::create_directory(bin);
  std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\necho $$ > " << dir << "/ffmpeg.pid\nexec sleep 600\n";
  fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
  return bin;
}

constexpr char kNoInput[] = "ffmpeg took no input after the stop";

enum class Stall { kFfmpegNeverReads, kOutputNeverRead, kGifFifoNeverRead };

struct StalledRecorderCase {
  const char* name;
  Stall stall;
  int signals;      // SIGTERMs; a second one delivered ends the process at once, ffmpeg with it
  const char* why;  // the recording was not kept
  int then = 0;     // another signal after them, which cannot merge with the first
};

void PrintTo(const StalledRecorderCase& c, std::ostream* out) { *out << c.name; }

class StalledRecorderTest : public testing::TestWithParam<StalledRecorderCase> {};

TEST_P(StalledRecorderTest, ASignalEndsTheRunAndFfmpeg) {
  const StalledRecorderCase& c = GetParam();
  if (c.stall == Stall::kOutputNeverRead && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("stalled-recorder-") + c.name);
  const std::string record = dir + (c.stall == Stall::kGifFifoNeverRead ? "/run.gif" : "/run.mkv");
  const std::string trace = dir + "/trace.txt";
  std::string path = "/usr/bin:/bin";
  int reader = -1;  // the FIFO's reading end, held open and never read
  if (c.stall == Stall::kFfmpegNeverReads) {
    path = WriteNeverReadingFfmpeg(dir) + ":" + path;
  } else {  // the GIF is written to the FIFO by the host itself, a video by ffmpeg
    ASSERT_EQ(mkfifo(record.c_str(), 0644), 0);
    reader = open(record.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
  }
  ChildProcess child;
  ASSERT_TRUE(child.Start({"/usr/bin/env", "PATH=" + path, INTRO_BINARY, "--headless", "--until", "600", "--trace",
                           trace, "--record", record},
                          Stream::Captured(), Stream::Captured()));
  // Without a reader the pipes fill within a few seconds and the run is held there: the
  // trace stops growing (and ffmpeg's output FIFO is full, where ffmpeg writes one).
  size_t lines = 0;
  int unchanged = 0;
  const bool held = WaitUntil([&] {
    const size_t now = TraceLinesSoFar(dir);
    unchanged = now > 0 && now == lines ? unchanged + 1 : 0;
    lines = now;
    return unchanged >= 10 && (c.stall != Stall::kOutputNeverRead || FifoFull(reader));
  });
  for (int i = 0; i < c.signals; ++i) child.Signal(held ? SIGTERM : SIGKILL);
  if (c.then != 0) child.Signal(held ? c.then : SIGKILL);
  const ChildResult run = child.Wait(60);
  if (reader >= 0) close(reader);
  ASSERT_TRUE(held) << "the run never got going: " << run.err;
  EXPECT_FALSE(run.timed_out);
  if (c.then == 0) {
    EXPECT_EQ(run.exit_status, 143) << run.err;
  } else {  // the second to be delivered ends it: either may come first
    EXPECT_TRUE(run.exit_status == 143 || run.exit_status == 128 + c.then) << run.exit_status << " " << run.err;
  }
  if (c.then != 0) {
    EXPECT_NE(run.err.find("intro: a second signal ended the run at once; \"" + record + "\" was not kept\n"),
              std::string::npos)
        << run.err;
  }
  if (c.signals == 1 && c.then == 0) {
    // The one line names the recording the stop cut short, and why it is gone.
    EXPECT_EQ(run.err,
              "intro: terminated (SIGTERM); the program was stopped; \"" + record + "\" was not kept: " + c.why + "\n");
    EXPECT_GE(ReadTrace(trace).size(), 1u) << "the trace is kept up to the stop";
  }
  if (c.stall == Stall::kFfmpegNeverReads) {
    const pid_t ffmpeg = static_cast<pid_t>(std::stol("0" + ReadFileBytes(dir + "/ffmpeg.pid")));
    ASSERT_GT(ffmpeg, 0) << "the fake ffmpeg never ran";
    EXPECT_TRUE(WaitUntil([&] { return ProcessGone(ffmpeg); })) << "ffmpeg outlived the host";
    EXPECT_FALSE(fs::exists(record)) << "a recording of nothing";
  } else {
    EXPECT_TRUE(fs::is_fifo(record));
  }
  for (const std::string& name : FileNamesIn(dir)) {
    EXPECT_EQ(name.find("partial"), std::string::npos) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StalledRecorderTest,
    testing::Values(StalledRecorderCase{"FfmpegNeverReads", Stall::kFfmpegNeverReads, 1, kNoInput},
                    StalledRecorderCase{"FfmpegNeverReadsTwoSignals", Stall::kFfmpegNeverReads, 2, ""},
                    StalledRecorderCase{"FfmpegNeverReadsThenInterrupted", Stall::kFfmpegNeverReads, 1, "", SIGINT},
                    StalledRecorderCase{"OutputFifoNeverRead", Stall::kOutputNeverRead, 1, kNoInput},
                    StalledRecorderCase{"GifFifoNeverRead", Stall::kGifFifoNeverRead, 1,
                                        "the stop came while a write to it waited for its reader"}),
    [](const testing::TestParamInfo<StalledRecorderCase>& info) { return info.param.name; });

struct FontSignalCase {
  int signal_number;
  int status;
  const char* line;
};

void PrintTo(const FontSignalCase& c, std::ostream* out) { *out << c.status; }

class StalledFontReadTest : public testing::TestWithParam<FontSignalCase> {};

// The writer opened the FIFO and never writes: the run has not started, and a signal ends it.
TEST_P(StalledFontReadTest, ASignalEndsTheWaitForAFontFifosWriter) {
  const FontSignalCase& c = GetParam();
  const std::string dir = MakeTempDir("stalled-font-" + std::to_string(c.status));
  const std::string fifo = dir + "/font.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The writer: one byte, then silence. Once that byte is gone the reader waits for the rest.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "x", 1), 1);
  ChildProcess child;
  ASSERT_TRUE(child.Start({FONTDEMO_BINARY, "--headless", "--rom-font", fifo}, Stream::Captured(), Stream::Captured()));
  const bool reading = WaitUntil([&] {
    int unread = 0;
    return ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
  });
  child.Signal(reading ? c.signal_number : SIGKILL);
  const ChildResult run = child.Wait(30);
  close(writer);
  ASSERT_TRUE(reading) << "the font was never read: " << run.err;
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, c.status) << run.err;
  EXPECT_EQ(run.err, std::string("fontdemo: ") + c.line + " before the program started\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledFontReadTest,
                         testing::Values(FontSignalCase{SIGHUP, 129, "hung up (SIGHUP)"},
                                         FontSignalCase{SIGINT, 130, "interrupted (SIGINT)"},
                                         FontSignalCase{SIGTERM, 143, "terminated (SIGTERM)"}),
                         [](const testing::TestParamInfo<FontSignalCase>& info) {
                           const std::string line = info.param.line;  // "... (SIGHUP)"
                           const size_t open = line.find('(') + 1;
                           return line.substr(open, line.find(')') - open);
                         });

}  // namespace
