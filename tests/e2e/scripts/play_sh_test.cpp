// play.sh without a display, on a copy of the checkout whose set-up and build are stand-ins
// (the programs are this build's): a bad or repeated option is the program's own message and
// status, with nothing of play.sh's before it; -h is what it is to the program; an option for
// the window is the program's own refusal; an intro that ends early is not taken for a long
// cycle; a read-only checkout is one line; a run with good options still runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

void WriteExecutable(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

class PlayShTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTempDir("play_sh");
    checkout_ = work_ / "checkout";
    run_ = work_ / "run";
    fs::create_directories(checkout_ / "scripts");
    fs::create_directories(checkout_ / "build/play/bin");
    fs::create_directories(work_ / "bin");
    fs::create_directories(run_);
    fs::copy_file(fs::path(VKR_SOURCE_DIR) / "play.sh", checkout_ / "play.sh");
    WriteExecutable(checkout_ / "scripts/setup.sh", "#!/bin/sh\n");
    fs::create_symlink(fs::absolute(INTRO_BINARY), checkout_ / "build/play/bin/intro");
    fs::create_symlink(fs::absolute(FONTDEMO_BINARY), checkout_ / "build/play/bin/fontdemo");
    // The build's stand-in: it notes that it ran.
    WriteExecutable(work_ / "bin/cmake", "#!/bin/sh\necho \"cmake $*\" >>\"" + (work_ / "cmake.log").string() + "\"\n");
  }

  // The words that run a command from the run folder with no display.
  std::vector<std::string> NoDisplay() const {
    return {"/usr/bin/env", "-C", run_.string(), "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
  }

  ProcessResult Play(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = NoDisplay();
    argv.push_back("PATH=" + (work_ / "bin").string() + ":" + std::getenv("PATH"));
    argv.insert(argv.end(), {"bash", (checkout_ / "play.sh").string()});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv);
  }

  ProcessResult Program(const std::string& binary, const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = NoDisplay();
    argv.push_back(fs::absolute(binary).string());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv);
  }

  fs::path work_, checkout_, run_;
};

void ExpectSame(const ProcessResult& play, const ProcessResult& program) {
  EXPECT_FALSE(play.timed_out);
  EXPECT_EQ(play.exit_status, program.exit_status) << play.err;
  EXPECT_EQ(play.out, program.out);
  EXPECT_EQ(play.err, program.err);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(' ', start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return words;
}

// Refused by the program: the same words and status as the program's own headless run.
TEST_F(PlayShTest, BadOptionsAreTheProgramsOwnRefusal) {
  for (const char* options : {"--machine fast --machine 386dx40", "--memory 64 --memory 128", "--until soon", "-h",
                              "--keys 1:tap:nokey", "--record run.txt", "--frames fr --trace fr/trace.txt",
                              "--rom-font missing.bin", "--headless --present-log present.txt"}) {
    SCOPED_TRACE(options);
    std::vector<std::string> headless{"--headless"};
    for (const std::string& word : Words(options)) headless.push_back(word);
    const ProcessResult program = Program(INTRO_BINARY, headless);
    EXPECT_EQ(program.exit_status, 2) << "the program itself takes it";
    ExpectSame(Play(Words(options)), program);
  }
  SCOPED_TRACE("fontdemo --speed 0");
  ExpectSame(Play({"fontdemo", "--speed", "0"}), Program(FONTDEMO_BINARY, {"--headless", "--speed", "0"}));
}

// The program's own check runs nothing, writes nothing and leaves a font in a pipe unread
// (it could be read once only).
TEST_F(PlayShTest, CheckOnlyRunsAndWritesNothing) {
  ASSERT_EQ(mkfifo((run_ / "font.fifo").c_str(), 0600), 0);
  std::vector<std::string> argv = NoDisplay();
  argv.insert(argv.end(), {"VKR_CHECK_OPTIONS=1", fs::absolute(INTRO_BINARY).string(), "--headless", "--until", "5",
                           "--trace", "trace.txt", "--record", "run.gif", "--rom-font", "font.fifo"});
  const ProcessResult check = RunProcess(argv, 20);
  EXPECT_FALSE(check.timed_out) << "it read the pipe";
  EXPECT_EQ(check.exit_status, 0) << check.err;
  EXPECT_EQ(check.out + check.err, "");
  EXPECT_EQ(FileNamesIn(run_.string()), std::set<std::string>{"font.fifo"});
}

// Options for the window: the program's own run says there is no display to open one on.
TEST_F(PlayShTest, WindowOptionsAreTheProgramsOwnRefusal) {
  for (const char* options : {"--present-log present.txt", "--fullscreen", "--window-scale 2 --until 1"}) {
    SCOPED_TRACE(options);
    const ProcessResult program = Program(INTRO_BINARY, Words(options));
    EXPECT_EQ(program.exit_status, 3) << "the program's window run";
    ExpectSame(Play(Words(options)), program);
  }
}

TEST_F(PlayShTest, HelpIsTheProgramsOwn) {
  const ProcessResult program = Program(INTRO_BINARY, {"--help"});
  EXPECT_NE(program.out.find("--play"), std::string::npos);
  ExpectSame(Play({"--help"}), program);
}

// Too little memory ends the intro at once: its own message, no word of a long first cycle.
TEST_F(PlayShTest, AnIntroThatEndsEarlyIsNoLongCycle) {
  const ProcessResult play = Play({"--memory", "128"});
  EXPECT_EQ(play.exit_status, 203) << play.err;
  EXPECT_EQ(play.out.find("first cycle"), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("Runtime error 203"), std::string::npos) << play.out;
}

// A machine too slow for the title to come back within 600 emulated seconds: said, and the
// user's own time limit still holds.
TEST_F(PlayShTest, AFirstCycleOver600SecondsIsSaid) {
  const ProcessResult play = Play({"--cycles", "100", "--until", "1", "--gif-scale", "1"});
  EXPECT_EQ(play.exit_status, 124) << play.err;
  EXPECT_EQ(play.out,
            "intro: its first cycle takes more than 600 emulated seconds here; recording 60 s\n"
            "intro: no display here; running it headless\n");
}

// Good options still run, headless, into intro.gif.
TEST_F(PlayShTest, GoodOptionsRunHeadlessIntoTheGif) {
  const ProcessResult play = Play({"--until", "0.5"});
  EXPECT_EQ(play.exit_status, 124) << play.err;
  EXPECT_EQ(play.out, "intro: no display here; running it headless\n");
  std::error_code error;
  EXPECT_GT(fs::file_size(run_ / "intro.gif", error), 0u);
}

// A read-only checkout: one line before the set-up or the build runs.
TEST_F(PlayShTest, AReadOnlyCheckoutIsOneLine) {
  std::vector<std::string> argv = NoDisplay();
  argv.push_back("PATH=" + (work_ / "bin").string() + ":" + std::getenv("PATH"));
  if (getuid() != 0) {
    ASSERT_EQ(RunProcess({"/bin/chmod", "-R", "a-w", checkout_.string()}).exit_status, 0);
    argv.insert(argv.end(), {"bash", (checkout_ / "play.sh").string()});
  } else if (RunProcess({"/usr/bin/unshare", "--mount", "--propagation", "private", "true"}).exit_status == 0) {
    argv.insert(argv.end(), {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                             "mount --bind -o ro \"$1\" \"$1\" && exec bash \"$1/play.sh\"", "sh", checkout_.string()});
  } else {
    GTEST_SKIP() << "root without unshare: the checkout cannot be made read-only";
  }
  const ProcessResult play = RunProcess(argv);
  RunProcess({"/bin/chmod", "-R", "u+w", checkout_.string()});
  const std::string message = play.out + play.err;
  EXPECT_EQ(play.exit_status, 1) << message;
  EXPECT_EQ(message.rfind("play.sh: the build needs a writable checkout", 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "not one line: " << message;
  EXPECT_FALSE(fs::exists(work_ / "cmake.log")) << "cmake ran: " << ReadFileBytes((work_ / "cmake.log").string());
}

}  // namespace
