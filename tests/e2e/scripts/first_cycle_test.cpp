// --play's headless default for the intro, on machines of every speed: the keys and time
// limit that the intro finds by a silent run of its own end the run by itself with the
// credit, and its Esc comes within the second title pass, counted in the intro's own Esc
// tests (port 60h reads, from 0): 200 in the title loop, one after it, 200 in the greetings
// loop, two after it, then the second title pass's (403..602).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "harness/credit_line.h"
#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

struct Machine {
  const char* name;  // for the case's name
  std::vector<std::string> options;
};

class FirstCycleTest : public ::testing::TestWithParam<Machine> {};

// The lines of `text`, split into fields at tabs.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string field;
    while (std::getline(cells, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

TEST_P(FirstCycleTest, EndsWithTheCreditAfterEscInTheSecondTitlePass) {
  const fs::path dir = MakeTempDir(std::string("first_cycle_") + GetParam().name);
  std::vector<std::string> argv{"/usr/bin/env", "-C", dir.string(),      "-u",
                                "DISPLAY",      "-u", "WAYLAND_DISPLAY", fs::absolute(INTRO_BINARY).string(),
                                "--play"};
  argv.insert(argv.end(), GetParam().options.begin(), GetParam().options.end());
  argv.insert(argv.end(), {"--gif-scale", "1", "--port-log", "ports.txt", "--trace", "trace.txt"});
  const ProcessResult run = RunProcess(argv);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("\n" + std::string(kCreditLine) + "\n"), std::string::npos) << "no credit line: " << run.out;
  EXPECT_EQ(run.out.find("first cycle"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(dir / "intro.gif"));

  const auto trace = Rows(ReadFileBytes((dir / "trace.txt").string()));
  ASSERT_FALSE(trace.empty());
  ASSERT_EQ(trace.back().size(), 5u);
  EXPECT_EQ(trace.back()[2], "03") << "does not end on the text screen";

  const auto ports = Rows(ReadFileBytes((dir / "ports.txt").string()));
  size_t first_esc_read = 0;
  while (first_esc_read < ports.size() && !(ports[first_esc_read].size() == 2 && ports[first_esc_read][1] == "01")) {
    ++first_esc_read;
  }
  ASSERT_LT(first_esc_read, ports.size()) << "Esc never seen";
  EXPECT_GE(first_esc_read, 403u) << "Esc seen before the second title pass";
  EXPECT_LE(first_esc_read, 602u) << "Esc seen after the second title pass";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, FirstCycleTest,
    ::testing::Values(Machine{"386dx40", {"--machine", "386dx40"}}, Machine{"486dx2_66", {"--machine", "486dx2-66"}},
                      Machine{"default", {}}, Machine{"fast", {"--machine", "fast"}},
                      Machine{"fast_at_1000_percent", {"--machine", "fast", "--speed", "1000"}},
                      Machine{"pentium90_at_25_percent", {"--machine", "pentium90", "--speed", "25"}},
                      Machine{"386dx40_at_400_percent", {"--machine", "386dx40", "--speed", "400"}},
                      Machine{"12000_cycles_no_bus", {"--cycles", "12000", "--video-bus", "none"}}),
    [](const ::testing::TestParamInfo<Machine>& info) { return std::string(info.param.name); });

}  // namespace
