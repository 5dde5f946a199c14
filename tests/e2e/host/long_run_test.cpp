// A long headless run of the intro: every scene pass keeps its 201 frames, however many
// passes came before, and the run still ends normally on Esc with the credit line.
#include <gtest/gtest.h>

#include "harness/credit_line.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

constexpr int kEmulatedSeconds = 300;
constexpr uint64_t kBackToBackNs = 10000;  // the two reads after a greetings loop

TEST(LongRun, FiveMinutesOfScenesKeepEveryPassAt201Frames) {
  const std::string dir = MakeTempDir("long-run");
  const std::string esc = std::to_string(kEmulatedSeconds) + ":down:esc";
  const ProcessResult result = RunProcess({INTRO_BINARY, "--headless", "--keys", esc, "--until",
                                           std::to_string(kEmulatedSeconds + 60), "--port-log", dir + "/ports.txt"},
                                          600);
  ASSERT_FALSE(result.timed_out);
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, std::string(kCreditLine) + "\n");

  // A cycle's reads: 200 in the title loop (the frame that ends it by count reads nothing),
  // one after it, 200 in the greetings loop, and two back to back after that.
  uint64_t previous_ns = 0;
  int reads_in_cycle = 0, complete_cycles = 0;
  for (const PortSample& read : ReadPortLog(dir + "/ports.txt")) {
    ++reads_in_cycle;
    if (previous_ns != 0 && read.time_ns - previous_ns < kBackToBackNs &&
        read.time_ns < kEmulatedSeconds * 1000000000ULL) {
      EXPECT_EQ(reads_in_cycle, 403) << "cycle " << complete_cycles << " ending at " << read.time_ns << " ns";
      ++complete_cycles;
      reads_in_cycle = 0;
    }
    previous_ns = read.time_ns;
  }
  // About 11 s a cycle on the default machine (its frames cost about 27 ms).
  EXPECT_GE(complete_cycles, kEmulatedSeconds / 12);
}

}  // namespace
