// SIGINT and SIGTERM end a headless run at the next refresh with one clear line, their own
// exit status, and no partial output file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>

#include "tests/support/run_process.h"

// Starts the intro binary headless, waits until it has written some frames, sends it a stop signal
// and examines what is left: the exit status, the text on standard error and the files in the
// frame directory. Both signals go through the same steps, each with a temporary directory of its
// own. The child is reaped before any check on it can end the test, so a failure leaves no process
// behind.
extern char** environ;

namespace {

struct SignalCase {
  int signal_number;
  int status;
  const char* reason;
};

// Waits (bounded) until the run has written some frames, so the signal lands mid-run.
bool WaitForFrames(const std::string& dir, int count) {
  // 600 tries with a 50 ms sleep give up after about 30 seconds.
  for (int attempt = 0; attempt < 600; ++attempt) {
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) frames += entry.path().extension() == ".png";
    if (frames >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(StopSignals, EndTheRunWithTheirStatusAndNoPartialFile) {
  // The statuses follow the shell's convention of 128 plus the signal number: 128 + 2 = 130 and
  // 128 + 15 = 143.
  const SignalCase cases[] = {{SIGINT, 130, "interrupted (SIGINT)"}, {SIGTERM, 143, "terminated (SIGTERM)"}};
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string dir = MakeTempDir("signal");
    const std::string frames = dir + "/frames", err_path = dir + "/stderr.txt";
    std::filesystem::create_directories(frames);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {INTRO_BINARY, "--headless", "--until", "600", "--frames", frames};
    // These pointers lead into the strings of args, which must not change until the spawn is done.
    // The null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const bool started = WaitForFrames(frames, 20);
    // Without frames the run may be stuck, so SIGKILL, which cannot be caught, keeps waitpid from
    // blocking.
    kill(pid, started ? c.signal_number : SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(started) << "the run wrote no frames";
    // WEXITSTATUS has a meaning only after a normal exit, so this has to come first.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the host";
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    std::ifstream err_file(err_path);
    const std::string err((std::istreambuf_iterator<char>(err_file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err, std::string("intro: ") + c.reason + "; the program was stopped\n");
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
      EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    }
  }
}

}  // namespace
