// virtual_x_server: runs a command on a virtual X server of its own, for the scripts
// (bench/window_cpu.sh). The server takes a free display number, the command runs once the
// server takes clients, with DISPLAY set, and the server ends however the command ends.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/x_server/virtual_x_server.h"
#include "host/files_and_signals/program_path.h"

extern char** environ;

namespace {

volatile sig_atomic_t g_command_pid = 0;
volatile sig_atomic_t g_early_signal = 0;  // one that came before the command ran

// A signal for this process is handed on to the command, which decides how it ends.
void HandOn(int signal_number) {
  if (g_command_pid > 0) {
    kill(g_command_pid, signal_number);
  } else {
    g_early_signal = signal_number;
  }
}

// WxH or WxHxDEPTH, each size 1..99999, the depth one Xvfb takes.
bool ValidScreen(const std::string& screen) {
  std::vector<long> numbers;
  size_t at = 0;
  while (at <= screen.size()) {
    const size_t end = std::min(screen.find('x', at), screen.size());
    const std::string digits = screen.substr(at, end - at);
    if (digits.empty() || digits.size() > 5 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    numbers.push_back(std::stol(digits));
    at = end + 1;
  }
  if (numbers.size() == 2) return true;
  return numbers.size() == 3 && (numbers[2] == 8 || numbers[2] == 16 || numbers[2] == 24 || numbers[2] == 32);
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
  if (!ValidScreen(screen)) {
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
    // An ending signal that came before the command runs would end this process and leave
    // the server behind: handle them from the start (before the command, one ends the run
    // once the server has started, and stops it).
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
      if (g_early_signal != 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        std::fprintf(stderr, "virtual_x_server: stopped by signal %d before the command ran\n",
                     static_cast<int>(g_early_signal));
        server.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        return 128 + g_early_signal;
      }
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
    server.Stop();
  }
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
