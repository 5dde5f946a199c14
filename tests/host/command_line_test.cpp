// The programs' command line: help, version, and one clear line for every bad option.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/run_process.h"

namespace {

// Each test starts one of the two built programs as a process of its own and judges it only from
// outside, by its exit status, standard output and standard error. The statuses told apart are 0
// for a request that was answered, 2 for a bad argument, 3 for a window that cannot be opened and
// 4 for an output that cannot be written. Files a test needs go into a folder from MakeTempDir, so
// the tests do not depend on each other.
TEST(CommandLine, HelpListsEveryOptionWithItsDefault) {
  const ProcessResult result = RunProcess({INTRO_BINARY, "--help"});
  EXPECT_EQ(result.exit_status, 0);
  for (const char* option : {"--headless", "--keys", "--until", "--trace", "--port-log", "--frames", "--screenshot",
                             "--memory", "--rom-font", "--speed", "--integer-scaling", "--fullscreen", "--version"}) {
    SCOPED_TRACE(option);
    EXPECT_NE(result.out.find(option), std::string::npos);
  }
  // Both numbers are looked for anywhere in the text: this proves that they are printed, not
  // beside which option.
  EXPECT_NE(result.out.find("640"), std::string::npos) << "the default of --memory";
  EXPECT_NE(result.out.find("124"), std::string::npos) << "the exit statuses";
}

TEST(CommandLine, VersionNamesTheProgram) {
  const ProcessResult result = RunProcess({FONTDEMO_BINARY, "--version"});
  EXPECT_EQ(result.exit_status, 0);
  // rfind from position 0 can match only at the very start, so this is a starts-with check that
  // leaves the version itself free.
  EXPECT_EQ(result.out.rfind("fontdemo ", 0), 0u) << result.out;
}

TEST(CommandLine, BadInputGivesOneLineOnStandardErrorAndStatus2) {
  const std::string dir = MakeTempDir("command-line");
  const std::string short_font = dir + "/short.bin";
  std::ofstream(short_font, std::ios::binary) << std::string(4095, '\xff');
  const struct {
    std::vector<std::string> arguments;
    // What the error line must contain: usually the bad value, but the option's name for --memory
    // and the length found for the short font.
    const char* named;
  } cases[] = {
      {{"--no-such-option"}, "--no-such-option"},
      {{"--headless", "--keys", "1:down:nokey"}, "nokey"},
      {{"--headless", "--until", "soon"}, "soon"},
      {{"--headless", "--memory", "10"}, "--memory"},
      {{"--headless", "--screenshot", "later.png"}, "later.png"},
      {{"--headless", "--rom-font", short_font}, "4095 bytes"},
      {{"--headless", "--rom-font", dir + "/missing.bin"}, "missing.bin"},
      {{"--headless", "--video-size", "1601x1200"}, "1601x1200"},  // 4:2:0 needs even sizes
      {{"--headless", "--video-size", "8000x6000"}, "8000x6000"},
      {{"--headless", "--video-size", "1600x1200x"}, "1600x1200x"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {INTRO_BINARY};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(c.arguments.back());
    const ProcessResult result = RunProcess(argv);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    // Exactly one newline means that the line is ended and that no usage text follows it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.out.empty()) << "nothing ran: " << result.out;
  }
}

TEST(CommandLine, AnUnwritableOutputFailsBeforeAnythingRuns) {
  const std::string dir = MakeTempDir("unwritable");
  for (const char* option : {"--trace", "--port-log"}) {
    SCOPED_TRACE(option);
    // The folder dir exists but no/such/dir under it does not, so the file cannot be created
    // whoever runs the test.
    const ProcessResult result =
        RunProcess({FONTDEMO_BINARY, "--headless", option, dir + "/no/such/dir/out.txt", "--until", "1"});
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
  }
}

}  // namespace

namespace {

TEST(CommandLine, WithoutADisplayTheWindowFailsWithOneLineAndStatus3) {
  // The list names no DISPLAY or WAYLAND_DISPLAY, and --headless is left out, so the program must
  // try for a window and finds nowhere to open it.
  const ProcessResult result = RunProcess({FONTDEMO_BINARY, "--until", "5"}, 60, {"PATH=/usr/bin:/bin", "HOME=/tmp"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_NE(result.err.find("fontdemo: cannot open a window"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(result.out.empty()) << "nothing ran: " << result.out;
}

}  // namespace
