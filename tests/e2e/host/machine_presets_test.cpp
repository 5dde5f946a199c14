// The machines of --machine: each runs the intro the same way every time, they differ from
// one another in time, and --cycles and --video-bus replace a machine's figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/test_files.h"
#include "pc/model/emulated_pc.h"
#include "tests/support/run_process.h"

namespace {

// Runs the intro for 5 s of emulated time under chosen machine options and compares the raw bytes
// of the two logs it writes. RunIntro does the run and returns both files as strings, so the tests
// can check sameness and difference with plain comparisons. The port log carries the times of the
// program's reads, which makes it the measure of how machines differ.
struct Logs {
  std::string trace;
  std::string ports;
};

Logs RunIntro(const std::string& name, const std::vector<std::string>& machine) {
  const std::string dir = MakeTempDir(name);
  std::vector<std::string> argv = {INTRO_BINARY, "--headless",       "--until",    "5",
                                   "--trace",    dir + "/trace.txt", "--port-log", dir + "/ports.txt"};
  argv.insert(argv.end(), machine.begin(), machine.end());
  const ProcessResult result = RunProcess(argv);
  // No key is scripted, so the run is expected to end at the time limit with status 124.
  EXPECT_EQ(result.exit_status, 124) << result.err;
  return {ReadFileBytes(dir + "/trace.txt"), ReadFileBytes(dir + "/ports.txt")};
}

TEST(MachinePresets, EachRunsTheSameTwiceAndDiffersFromTheOthers) {
  std::vector<Logs> runs;
  for (const MachinePreset& preset : kMachinePresets) {
    SCOPED_TRACE(preset.name);
    const Logs first = RunIntro(std::string("machine-a-") + preset.name, {"--machine", preset.name});
    const Logs second = RunIntro(std::string("machine-b-") + preset.name, {"--machine", preset.name});
    EXPECT_GT(first.trace.size(), 10000u);
    EXPECT_FALSE(first.ports.empty()) << "the scenes began within 5 s";
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.ports, second.ports);
    // Comparing with the earlier presets only still covers each pair once, as the list grows by
    // one run per pass.
    for (const Logs& other : runs) EXPECT_NE(first.ports, other.ports) << "the same timing as another machine";
    runs.push_back(first);
  }
}

TEST(MachinePresets, CyclesAndVideoBusReplaceTheMachinesFigures) {
  const Logs named = RunIntro("machine-named", {"--machine", "486dx2-66"});
  // Starts from a different machine on purpose: the logs can match only if both options override
  // the figures of "fast".
  const Logs replaced = RunIntro("machine-replaced", {"--machine", "fast", "--cycles", "26800", "--video-bus", "isa"});
  EXPECT_EQ(named.trace, replaced.trace);
  EXPECT_EQ(named.ports, replaced.ports);
  const Logs without_bus = RunIntro("machine-no-bus", {"--machine", "486dx2-66", "--video-bus", "none"});
  EXPECT_NE(named.ports, without_bus.ports);
  // A log line starts with its time in ns, ended by a tab. An empty log would make stoull throw.
  const auto first_read_ns = [](const Logs& logs) { return std::stoull(logs.ports.substr(0, logs.ports.find('\t'))); };
  EXPECT_LT(first_read_ns(without_bus), first_read_ns(named)) << "the first test comes sooner without bus time";
}

}  // namespace
