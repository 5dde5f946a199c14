// A virtual X server that tells its display number through a pipe once it takes clients.
#include "tests/support/virtual_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tests/support/run_process.h"

extern char** environ;

VirtualXServer::~VirtualXServer() {
  // An id of -1 would make kill signal every process this user may signal, so without a started
  // server nothing may follow.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const double deadline = MonotonicSeconds() + 10;
  // 0 means the server still runs. Once it has ended this call also reaps it, so no zombie stays
  // behind.
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (MonotonicSeconds() > deadline) {
      kill(pid_, SIGKILL);
      // Blocks until the killed server is reaped.
      waitpid(pid_, nullptr, 0);
      break;
    }
    // With no descriptors, poll is just a 20 ms sleep.
    poll(nullptr, 0, 20);
  }
}

bool VirtualXServer::Start(std::string& error) {
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    error = "Xvfb is not installed";
    return false;
  }
  // The writing end stays open in the server, which writes its display number and a newline
  // there (-displayfd) once it is ready; the reading end is this process's alone.
  int fds[2];
  if (pipe(fds) != 0) {
    error = "no pipe";
    return false;
  }
  // Only the reading end closes on exec; the server must inherit the other under the number passed
  // to -displayfd.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::vector<std::string> argv = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp", "-noreset"};
  std::vector<char*> args;
  // The pointers lead into argv's strings, so argv must stay unchanged until the spawn.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With this copy open, a server that died early would never show as end of file, and the loop
  // below would wait out its 30 s.
  close(fds[1]);
  if (spawned != 0) {
    // A failed spawn may leave any value in the id, and the destructor acts on it.
    pid_ = -1;
    close(fds[0]);
    error = "cannot start " + xvfb;
    return false;
  }
  std::string number;
  const double deadline = MonotonicSeconds() + 30;
  while (number.empty() || number.back() != '\n') {
    // Worked out anew for each byte, so the 30 s cover the whole line.
    const int remaining_ms = static_cast<int>((deadline - MonotonicSeconds()) * 1000);
    pollfd fd = {fds[0], POLLIN, 0};
    if (remaining_ms <= 0 || poll(&fd, 1, remaining_ms) <= 0) break;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;  // the server ended
    number += c;
  }
  close(fds[0]);
  // A usable answer is at least one character and the newline: "7\n" becomes ":7". On failure here
  // the id is kept, so the destructor still ends the server.
  if (number.size() < 2 || number.back() != '\n') {
    error = "Xvfb gave no display number within 30 s";
    return false;
  }
  number.pop_back();
  display_ = ":" + number;
  return true;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    // Empty entries are skipped, not taken as the current folder: "/usr/bin::/bin" tries two
    // folders. The first executable match wins.
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}
