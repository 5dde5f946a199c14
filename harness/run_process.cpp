// Child processes with a time limit, for the tests and tools that run the programs.
#include "harness/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

// Starts a child process and collects its standard output and standard error through two pipes
// until both close or the deadline passes. RunProcess polls both pipes in one loop and hands each
// ready one to Drain, so a child filling one pipe is not stuck while the other is read. The child
// is then reaped and its status becomes the result. MonotonicSeconds supplies the deadline, so a
// change to the wall clock does not move it.
extern char** environ;

namespace {

// Does one read per call; end of file and a read error both clear `open`, which ends that stream
// for the caller's loop.
void Drain(int fd, std::string& into, bool& open) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else {
    open = false;
  }
}

}  // namespace

double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds,
                         const std::vector<std::string>& environment) {
  ProcessResult result;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> child_environment;
  for (const std::string& e : environment) child_environment.push_back(const_cast<char*>(e.c_str()));
  child_environment.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path. An empty `environment` passes on
  // this process's own.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(),
                                  environment.empty() ? environ : child_environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the reads would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  bool out_open = true, err_open = true;
  const double deadline = MonotonicSeconds() + timeout_seconds;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    const int remaining_ms = static_cast<int>((deadline - MonotonicSeconds()) * 1000);
    if (remaining_ms <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // A timeout or an interrupted poll goes back to the deadline check above.
    if (poll(fds, 2, remaining_ms) <= 0) continue;
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP))) Drain(out_pipe[0], result.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP))) Drain(err_pipe[0], result.err, err_open);
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
