// End-to-end support for the window's tests: a program run in a folder of its own on a
// virtual X server, its window found, its title followed, keys typed into it, and the files
// it is still writing read back. Every wait is for an event, bounded by WaitUntil's minute.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness/child_process.h"
#include "tests/support/run_process.h"

// The first of `tools` not on PATH, or "" when all are.
std::string MissingTool(const std::vector<std::string>& tools);
// The built X tool `name` (request_window_close, ...), or "" when it was not built (no X11).
std::string BuiltXTool(const char* name);
// Keeps a sanitizer build's leak check out of the programs' runs: the X11, GL and D-Bus
// libraries under SDL keep a few allocations until exit (the window host's own code has its
// leak checks in the unit tests).
void NoLeakChecksInChildren();

// xdotool on this process's DISPLAY.
ProcessResult Xdotool(const std::vector<std::string>& arguments);

// A program started in `dir` (its working folder), standard output and error in dir/stdout
// and dir/stderr.
class ProgramRun {
 public:
  bool Start(const std::string& dir, const std::vector<std::string>& argv);
  pid_t pid() const { return process_.pid(); }
  // Whether it has not ended yet (a process that ended is not reaped by the question).
  bool Running() const;
  void Signal(int signal_number) { process_.Signal(signal_number); }
  ChildResult Wait(int timeout_seconds) { return process_.Wait(timeout_seconds); }
  std::string Out() const;
  std::string Err() const;
  const std::string& dir() const { return dir_; }

 private:
  ChildProcess process_;
  std::string dir_;
};

// The window of the process `pid` once it is mapped, or "". xdotool ends on an X error when
// a window it walks past is destroyed meanwhile (any client's): it then looks again.
std::string FindWindow(pid_t pid);
void FocusWindow(const std::string& window);
// Types a key chord into the focused window; false when xdotool failed.
bool Press(const std::string& chord);

// The window's title as it changes, each change a line of an `xprop -spy` running beside
// the test: a note shown for a moment is seen however slowly the test looks.
class TitleLog {
 public:
  bool Start(const std::string& window, const std::string& path);
  // Waits for `title` among the titles after the one found last; false (and the titles
  // seen) when it never came.
  bool WaitFor(const std::string& title);
  // The titles seen so far.
  std::vector<std::string> Seen() const;
  std::string SeenText() const;

 private:
  ChildProcess spy_;
  std::string path_;
  size_t next_ = 0;
};

// Waits for the file `path` to hold the line `line`.
bool WaitForLine(const std::string& path, const std::string& line);
// The lines of the output `name` in `dir` a run is still writing: its temporary's.
std::vector<std::string> LinesBeingWritten(const std::string& dir, const std::string& name);
// Waits until the trace `name` being written in `dir` holds `count` refreshes.
bool WaitForRefreshes(const std::string& dir, const std::string& name, size_t count);
// The emulated time of a trace line ("number time ..."), 0 when it has none.
unsigned long long TraceLineTimeNs(const std::string& line);

std::vector<std::string> SplitLines(const std::string& text);

// Checks what a run of `program` stopped while it recorded left in `dir`: its two lines on
// stderr (`stop_line`, then that the recording ends where the run was stopped), the recording
// (a GIF of at least one frame: the font demo's picture never changes, so one frame lasts its
// run; a video with a frame for each refresh of trace.txt), and no other file than it, the
// trace and the run's own output. Gives the trace's refreshes.
size_t CheckStoppedRecordingRun(const std::string& dir, const std::string& program, const std::string& recording,
                                const std::string& stop_line, const std::string& err);
