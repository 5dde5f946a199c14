// Child processes with chosen standard streams, through posix_spawn.
#include "harness/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "harness/run_process.h"

// Starts one child with posix_spawn and follows it to its end. Start turns each output Stream into
// spawn file actions and keeps the reading ends of captured pipes. Wait drains those pipes and
// checks for the child's exit in one loop, so a child that writes more than a pipe holds is not
// blocked for good. A descriptor or process id of -1 means nothing is left to read, close or
// signal.
extern char** environ;

namespace {

// Sets up `target` (1 or 2) in the child; the parent's end of a captured pipe in `parent_fd`.
bool Arrange(posix_spawn_file_actions_t& actions, int target, const Stream& stream, int& parent_fd,
             std::vector<int>& close_after) {
  switch (stream.kind) {
    case Stream::Kind::kClosed: posix_spawn_file_actions_addclose(&actions, target); return true;
    case Stream::Kind::kFile:
      posix_spawn_file_actions_addopen(&actions, target, stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      return true;
    case Stream::Kind::kCaptured:
    case Stream::Kind::kBrokenPipe: {
      int fds[2];
      // Close-on-exec keeps the pipe's original descriptors out of the child; the copy dup2 makes
      // at 1 or 2 does not carry the flag and stays open.
      if (pipe2(fds, O_CLOEXEC) != 0) return false;
      posix_spawn_file_actions_adddup2(&actions, fds[1], target);
      close_after.push_back(fds[1]);
      if (stream.kind == Stream::Kind::kBrokenPipe) {
        close(fds[0]);
      } else {
        parent_fd = fds[0];
      }
      return true;
    }
  }
  return false;
}

void Drain(int& fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
  } else {
    // Zero bytes means end of file, and an error is treated alike. The -1 makes poll skip this
    // entry and lets the loop in Wait finish.
    close(fd);
    fd = -1;
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  // The guard matters because kill with -1 would signal every process this one may signal. Wait
  // resets pid_, so a child it has reaped is not signalled again.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const Stream& out, const Stream& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<int> close_after;
  const bool arranged =
      Arrange(actions, 1, out, out_fd_, close_after) && Arrange(actions, 2, err, err_fd_, close_after);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child starts with every signal at its default, whatever this process ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int spawned = arranged ? posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ) : -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // If the parent kept these writing ends open, captured pipes would never reach end of file and
  // Wait would run to its time limit.
  for (const int fd : close_after) close(fd);
  if (spawned != 0) pid_ = -1;
  return spawned == 0;
}

void ChildProcess::Signal(int signal_number) {
  if (pid_ > 0) kill(pid_, signal_number);
}

ChildResult ChildProcess::Wait(int timeout_seconds) {
  ChildResult result;
  const double deadline = MonotonicSeconds() + timeout_seconds;
  int status = 0;
  bool ended = false;
  // The exit can be seen before the last output is read, so both must be finished. A grandchild
  // holding a captured pipe open prolongs this up to the deadline.
  while (!ended || out_fd_ >= 0 || err_fd_ >= 0) {
    if (MonotonicSeconds() > deadline) {
      result.timed_out = true;
      kill(pid_, SIGKILL);
      if (!ended) waitpid(pid_, &status, 0);
      break;
    }
    if (out_fd_ >= 0 || err_fd_ >= 0) {
      pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
      // The 50 ms bound lets the exit check below run while the child is silent.
      if (poll(fds, 2, 50) > 0) {
        if (out_fd_ >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) Drain(out_fd_, result.out);
        if (err_fd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) Drain(err_fd_, result.err);
      }
    } else {
      poll(nullptr, 0, 20);  // only the child's end to wait for
    }
    if (!ended && waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
  }
  for (int* fd : {&out_fd_, &err_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  pid_ = -1;
  // After a timeout exit_status stays -1 and signal stays 0, although SIGKILL was sent.
  if (WIFEXITED(status) && !result.timed_out) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status) && !result.timed_out) result.signal = WTERMSIG(status);
  return result;
}

ChildResult RunChild(const std::vector<std::string>& argv, const Stream& out, const Stream& err, int timeout_seconds) {
  ChildProcess child;
  if (!child.Start(argv, out, err)) return {};
  return child.Wait(timeout_seconds);
}

bool WaitUntil(const std::function<bool()>& done) {
  // 1200 pauses of 50 ms make 60 s, plus the time done() itself takes.
  for (int attempt = 0; attempt < 1200; ++attempt) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
