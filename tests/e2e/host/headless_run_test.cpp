// Headless runs of a small busy-polling program: determinism, refresh timing, scripted keys,
// captures and the time limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness/test_files.h"
#include "host/capture/png_file.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

// Starts the poller as a child process and judges it by what it leaves behind: exit status,
// refresh trace, port log and PNG files. Most tests go through the fixture's Run, whose scripted
// key makes the program exit with that key's scan code, and then parse the logs from the folder
// they passed in. The time limit test bypasses Run, because without a key the program has to be
// stopped from outside. Each test makes its own temporary folder, so no output is shared between
// them.
constexpr uint64_t kKeyTimeNs = 1500000000;  // the "1.5:tap:a" below
constexpr int kScanCodeA = 0x1E;

class PollerRun : public ::testing::Test {
 protected:
  // The 5 s limit is only a backstop. A run that ends on the key returns 0x1E, while one cut off
  // at the limit returns 124, so the callers' status check also proves that the key arrived.
  ProcessResult Run(const std::string& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {POLLER_BINARY, "--headless", "--keys",           "1.5:tap:a",  "--until",
                                     "5",           "--trace",    dir + "/trace.txt", "--port-log", dir + "/ports.txt"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunProcess(argv);
  }
};

TEST_F(PollerRun, TwoRunsGiveTheSameTrace) {
  const std::string first = MakeTempDir("poller-a"), second = MakeTempDir("poller-b");
  ASSERT_EQ(Run(first).exit_status, kScanCodeA);
  ASSERT_EQ(Run(second).exit_status, kScanCodeA);
  const std::string trace = ReadFileBytes(first + "/trace.txt");
  // Two empty traces would compare equal too, so a minimum size comes first.
  EXPECT_GT(trace.size(), 1000u);
  EXPECT_EQ(trace, ReadFileBytes(second + "/trace.txt"));
  EXPECT_EQ(ReadFileBytes(first + "/ports.txt"), ReadFileBytes(second + "/ports.txt"));
}

TEST_F(PollerRun, RefreshesCome14268MicrosecondsApartAndTheDacChangesEachRetrace) {
  const std::string dir = MakeTempDir("poller-timing");
  ASSERT_EQ(Run(dir).exit_status, kScanCodeA);
  const std::vector<TraceEntry> rows = ReadTrace(dir + "/trace.txt");
  ASSERT_GT(rows.size(), 100u);
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].number, i);
    EXPECT_EQ(rows[i].mode, 0x03u);
    // Row 0 has no predecessor, so the loop starts at 1. A gap of 14,268,000 ns gives 14.268 ms,
    // and the tolerance of 0.0005 ms allows 500 ns either way.
    const double spacing_ms = static_cast<double>(rows[i].time_ns - rows[i - 1].time_ns) / 1e6;
    EXPECT_NEAR(spacing_ms, 14.268, 0.0005);
    EXPECT_NE(rows[i].dac_crc, rows[i - 1].dac_crc) << "the program steps DAC entry 0 once per retrace";
  }
}

TEST_F(PollerRun, AScriptedKeyReachesPort60AtItsEmulatedTime) {
  const std::string dir = MakeTempDir("poller-key");
  ASSERT_EQ(Run(dir).exit_status, kScanCodeA);
  const std::vector<PortSample> reads = ReadPortLog(dir + "/ports.txt");
  ASSERT_FALSE(reads.empty());
  // Holds the time of the latest read that saw no key. The two bounds together show that the first
  // read at or after 1.5 s got the key: a 0 at 1,499,998,000 ns followed by 0x1E at 1,500,002,000
  // ns passes, with a delay of 2,000 ns.
  uint64_t previous_ns = 0;
  for (const PortSample& read : reads) {
    const uint64_t time_ns = read.time_ns;
    if (read.value == 0x1E) {
      EXPECT_GE(time_ns, kKeyTimeNs);
      EXPECT_LT(previous_ns, kKeyTimeNs);
      EXPECT_LT(time_ns - kKeyTimeNs, 5000u) << "the program polls port 60h every few microseconds";
      // Only the first read of the key is judged; leaving the loop without one is the failure
      // below.
      return;
    }
    EXPECT_EQ(read.value, 0x00) << "no key before the script's";
    previous_ns = time_ns;
  }
  FAIL() << "the key never reached port 60h";
}

TEST_F(PollerRun, AProgramThatDoesNotEndStopsAtTheTimeLimit) {
  const std::string dir = MakeTempDir("poller-limit");
  const ProcessResult result = RunProcess({POLLER_BINARY, "--headless", "--until", "0.5", "--trace", dir + "/t.txt"});
  EXPECT_EQ(result.exit_status, 124);
  EXPECT_NE(result.err.find("did not end within 0.500 s"), std::string::npos) << result.err;
  // 35 periods of 14.268 ms take 499.38 ms, and a 36th would end at 513.65 ms, past the limit.
  EXPECT_EQ(ReadTrace(dir + "/t.txt").size(), 35u) << "0.5 s holds 35 refreshes";
}

TEST_F(PollerRun, CapturesAreIndexedImagesOfTheDisplayWithTheDacAsPalette) {
  const std::string dir = MakeTempDir("poller-captures");
  ASSERT_EQ(Run(dir, {"--frames", dir + "/frames", "--screenshot", "0.2:" + dir + "/prompt.png"}).exit_status,
            kScanCodeA);
  const std::vector<TraceEntry> rows = ReadTrace(dir + "/trace.txt");
  size_t frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/frames")) {
    // The comparison adds 1 for a PNG and 0 for anything else, so the total must match one image
    // per trace row.
    frames += entry.path().extension() == ".png";
  }
  EXPECT_EQ(frames, rows.size());

  IndexedImage prompt;
  std::string error;
  ASSERT_TRUE(ReadIndexedPng(dir + "/prompt.png", prompt, error)) << error;
  ASSERT_EQ(prompt.width, 720);
  ASSERT_EQ(prompt.height, 400);
  // Grey text (DAC 7 = 42,42,42 shown as AAh) of "C:\>POLLER" in the first ten cells of row 0.
  EXPECT_EQ(prompt.palette[7 * 3], 0xAA);
  EXPECT_EQ(prompt.palette[7 * 3 + 2], 0xAA);
  int ink_in_prompt = 0, ink_elsewhere = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 720; ++x) {
      const uint8_t pixel = prompt.pixels[y * 720 + x];
      if (pixel != 0 && pixel != 7) ADD_FAILURE() << "unexpected colour " << int(pixel);
      const bool in_prompt = y < 16 && x < 10 * 9;
      // The first cell of row 1 is left out of both counts, so the test passes whether the cursor
      // is shown or hidden at 0.2 s. Cells are 9 pixels wide and 16 high, which puts the ten
      // characters of the prompt at x below 90.
      const bool cursor_cell = y >= 16 && y < 32 && x < 9;
      if (pixel == 7 && in_prompt) ++ink_in_prompt;
      if (pixel == 7 && !in_prompt && !cursor_cell) ++ink_elsewhere;
    }
  }
  EXPECT_GT(ink_in_prompt, 100);
  EXPECT_EQ(ink_elsewhere, 0);
}

}  // namespace
