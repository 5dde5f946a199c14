// Test support: a program started as a child process with its standard streams closed, sent
// to a file, captured, or given a pipe nobody reads, and signalled while it runs.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct Stream {
  enum class Kind { kCaptured, kClosed, kFile, kBrokenPipe };
  Kind kind = Kind::kCaptured;
  std::string path;  // kFile: opened for writing (created, truncated)

  static Stream Captured() { return {}; }
  static Stream Closed() { return {Kind::kClosed, ""}; }
  static Stream File(const std::string& path) { return {Kind::kFile, path}; }
  // A pipe whose reading end is closed before the child starts: writes fail with EPIPE.
  static Stream BrokenPipe() { return {Kind::kBrokenPipe, ""}; }
};

struct ChildResult {
  int exit_status = -1;  // -1 when it ended by a signal or was killed at the time limit
  int signal = 0;        // the signal that ended it
  bool timed_out = false;
  std::string out;  // what a captured stream got
  std::string err;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts argv[0] with standard input from /dev/null; false when it cannot.
  bool Start(const std::vector<std::string>& argv, const Stream& out, const Stream& err);
  void Signal(int signal_number);
  pid_t pid() const { return pid_; }
  // Waits for the end, reading captured streams meanwhile; kills the child (by its id)
  // after timeout_seconds.
  ChildResult Wait(int timeout_seconds = 120);

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
};

// Runs to the end: Start and Wait.
ChildResult RunChild(const std::vector<std::string>& argv, const Stream& out, const Stream& err,
                     int timeout_seconds = 120);

// Waits until `done` holds, polling every 50 ms for at most a minute, so that a signal sent
// to a child lands where a test wants it. False when it never held.
bool WaitUntil(const std::function<bool()>& done);
