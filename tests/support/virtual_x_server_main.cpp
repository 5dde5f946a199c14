// virtual_x_server: runs a command on a virtual X server of its own, for the scripts
// (bench/window_cpu.sh). The server takes a free display number, the command runs once the
// server takes clients, with DISPLAY set, and the server ends however the command ends.
#include <CLI/CLI.hpp>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/files_and_signals/program_path.h"
#include "tests/support/virtual_x_server.h"

extern char** environ;

namespace {

volatile sig_atomic_t g_command_pid = 0;

// A signal for this process is handed on to the command, which decides how it ends.
void HandOn(int signal_number) {
  if (g_command_pid > 0) kill(g_command_pid, signal_number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs COMMAND on a virtual X server (Xvfb) of its own, with DISPLAY set; the server ends with it",
               "virtual_x_server"};
  std::string screen = "1024x768";
  std::vector<std::string> command;
  app.add_option("--screen", screen, "the screen's size, WxH or WxHxDEPTH (depth 24 unless given)")
      ->capture_default_str();
  app.add_option("command", command, "the command and its arguments (after --)")->required();
  app.positionals_at_end();
  CLI11_PARSE(app, argc, argv);
  if (!std::regex_match(screen, std::regex("[1-9][0-9]{0,4}x[1-9][0-9]{0,4}(x(8|16|24|32))?"))) {
    std::fprintf(stderr, "virtual_x_server: --screen needs WxH or WxHxDEPTH, not %s\n", screen.c_str());
    return 2;
  }
  if (std::count(screen.begin(), screen.end(), 'x') == 1) screen += "x24";
  const std::string program = command[0].find('/') == std::string::npos ? FindOnPath(command[0]) : command[0];
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "virtual_x_server: cannot run %s\n", command[0].c_str());
    return 127;
  }

  // The server's log and display number go to a folder of its own, removed at the end.
  const std::string temp_root = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string dir = temp_root + "/virtual_x_server.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::fprintf(stderr, "virtual_x_server: cannot make a folder in %s\n", temp_root.c_str());
    return 1;
  }
  int status = 0;
  bool ran = false;
  {
    // Until the command runs, an ending signal ends this process: the server goes with it
    // by the destructor only when the signal is handled, so handle them from the start.
    struct sigaction action = {};
    action.sa_handler = HandOn;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kEndingSignals) sigaction(signal_number, &action, nullptr);
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal_number : kEndingSignals) sigaddset(&ending, signal_number);

    VirtualXServer server;
    std::string error;
    if (!server.Start(dir, screen, error)) {
      std::fprintf(stderr, "virtual_x_server: %s\n", error.c_str());
    } else {
      server.UseForThisProcess();
      std::vector<char*> args;
      for (std::string& a : command) args.push_back(a.data());
      args.push_back(nullptr);
      // Signals wait while the command starts, so that none is lost between its start and
      // the handler knowing its id; the command gets the default dispositions.
      sigprocmask(SIG_BLOCK, &ending, &previous);
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      sigset_t defaults;
      sigemptyset(&defaults);
      for (int signal_number : kEndingSignals) sigaddset(&defaults, signal_number);
      posix_spawnattr_setsigdefault(&attributes, &defaults);
      posix_spawnattr_setsigmask(&attributes, &previous);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
      pid_t pid = -1;
      const int spawned = posix_spawn(&pid, program.c_str(), nullptr, &attributes, args.data(), environ);
      posix_spawnattr_destroy(&attributes);
      if (spawned != 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        std::fprintf(stderr, "virtual_x_server: cannot run %s\n", program.c_str());
      } else {
        g_command_pid = pid;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        g_command_pid = 0;
        ran = true;
      }
    }
  }  // the server ends here
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!ran) return 1;
  if (WIFSIGNALED(status)) {
    // Ended by a signal: so does this process, as a shell would report it.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}
