// Runs a program as a child process with a time limit, capturing its output.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
  int exit_status = -1;  // -1 when killed by a signal or by the time limit
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments; kills the child (by its id) after timeout_seconds. With
// `environment` ("NAME=value" entries) the child gets exactly that environment.
ProcessResult RunProcess(const std::vector<std::string>& argv, int timeout_seconds = 120,
                         const std::vector<std::string>& environment = {});

// Seconds on the monotonic clock, for the bounded waits on outside processes.
double MonotonicSeconds();
