// Programs, windows and titles on a virtual X server, for the window's end-to-end tests.
#include "tests/e2e/window/window_under_x.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "harness/test_files.h"
#include "host/files_and_signals/program_path.h"
#include "tests/support/built_programs.h"
#include "tests/support/recorded_files.h"

// Runs programs on an X display through child processes and judges them by what they leave outside
// themselves: exit statuses, windows, titles and files in the run's folder. A test starts a
// ProgramRun, passes its pid to FindWindow, and gives the window found to FocusWindow and
// TitleLog, after which Press can type into it. The waiting helpers read the log or output file
// again from its start on each try, so the only position kept between calls is TitleLog's next_.
// CheckStoppedRecordingRun comes last, when the run has ended and its files have their final
// names.
std::string MissingTool(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    if (FindOnPath(tool).empty()) return tool;
  }
  return "";
}

std::string BuiltXTool(const char* name) {
  const std::string path = BuiltProgramPath(name);
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

void NoLeakChecksInChildren() {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer reads its options from left to right and the last one wins, so detect_leaks=0
  // goes at the end: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0". The variable is
  // set in this process, so it has to be in place before the programs that inherit it start.
  const std::string options = (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
}

ProcessResult Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {FindOnPath("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, 20);
}

bool ProgramRun::Start(const std::string& dir, const std::vector<std::string>& argv) {
  dir_ = dir;
  // env changes to the folder and then replaces itself with the program, so the pid held by
  // process_ is the program's own, which FindWindow and Signal depend on. A relative program path
  // in argv is looked up from `dir`, not from the test's folder.
  std::vector<std::string> in_dir = {"/usr/bin/env", "-C", dir};
  in_dir.insert(in_dir.end(), argv.begin(), argv.end());
  return process_.Start(in_dir, Stream::File(dir + "/stdout"), Stream::File(dir + "/stderr"));
}

bool ProgramRun::Running() const {
  if (process_.pid() <= 0) return false;
  siginfo_t info{};
  // With WNOHANG, waitid gives 0 and leaves si_pid at 0 while the child still runs. WNOWAIT leaves
  // an ended child to be collected, so a later Wait can still get its status. A failing waitid, as
  // for a child already collected, counts as not running.
  return waitid(P_PID, static_cast<id_t>(process_.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string ProgramRun::Out() const { return ReadFileBytes(dir_ + "/stdout"); }
std::string ProgramRun::Err() const { return ReadFileBytes(dir_ + "/stderr"); }

std::string FindWindow(pid_t pid) {
  std::string window;
  WaitUntil([&] {
    const ProcessResult found = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
    // The search prints one window id per line and the first is taken. Empty output gives an empty
    // string, which keeps the wait going and is also the result when time runs out.
    window = found.out.substr(0, found.out.find('\n'));
    return !window.empty();
  });
  return window;
}

void FocusWindow(const std::string& window) { Xdotool({"windowfocus", "--sync", window}); }

bool Press(const std::string& chord) { return Xdotool({"key", "--delay", "100", chord}).exit_status == 0; }

bool TitleLog::Start(const std::string& window, const std::string& path) {
  path_ = path;
  next_ = 0;
  // xprop -spy prints the present title first and then a line per change, so the title at the
  // start is in the log too.
  return spy_.Start({FindOnPath("xprop"), "-spy", "-id", window, "_NET_WM_NAME"}, Stream::File(path),
                    Stream::File(path + ".err"));
}

std::vector<std::string> TitleLog::Seen() const {
  // _NET_WM_NAME(UTF8_STRING) = "fontdemo - paused"
  std::vector<std::string> titles;
  for (const std::string& line : SplitLines(ReadFileBytes(path_))) {
    // The mark is 4 characters long and the closing quote 1, hence the 4 and 5 below. In the
    // example line the mark is at 25 and the size is 47, so 47 - 25 - 5 = 17 characters remain:
    // "fontdemo - paused". A line still without its closing quote is passed over and picked up by
    // a later read.
    const size_t open = line.find(" = \"");
    if (open == std::string::npos || line.back() != '"') continue;
    titles.push_back(line.substr(open + 4, line.size() - open - 5));
  }
  return titles;
}

std::string TitleLog::SeenText() const {
  std::string text;
  for (const std::string& title : Seen()) text += (text.empty() ? "'" : ", '") + title + "'";
  return "titles seen: " + (text.empty() ? std::string("none") : text);
}

bool TitleLog::WaitFor(const std::string& title) {
  return WaitUntil([&] {
    const std::vector<std::string> titles = Seen();
    // A match moves next_ past itself, so titles are found in order and none is counted twice.
    // With A, B, A in the log, waiting for A twice sets next_ to 1 and then 3. A wait that fails
    // leaves next_ where it was.
    for (size_t i = next_; i < titles.size(); ++i) {
      if (titles[i] == title) {
        next_ = i + 1;
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool WaitForLine(const std::string& path, const std::string& line) {
  return WaitUntil([&] {
    for (const std::string& found : SplitLines(ReadFileBytes(path))) {
      if (found == line) return true;
    }
    return false;
  });
}

std::vector<std::string> LinesBeingWritten(const std::string& dir, const std::string& name) {
  const std::string prefix = "." + name + ".";
  for (const std::string& entry : FileNamesIn(dir)) {
    // For "trace.txt" this matches names such as ".trace.txt.1.partial"; 8 is the length of
    // ".partial". Without such a file the result is empty, so WaitForRefreshes can succeed only
    // while the run is still writing, unless `count` is 0.
    if (entry.rfind(prefix, 0) == 0 && entry.size() > 8 && entry.substr(entry.size() - 8) == ".partial") {
      return SplitLines(ReadFileBytes(dir + "/" + entry));
    }
  }
  return {};
}

bool WaitForRefreshes(const std::string& dir, const std::string& name, size_t count) {
  return WaitUntil([&] { return LinesBeingWritten(dir, name).size() >= count; });
}

unsigned long long TraceLineTimeNs(const std::string& line) {
  std::istringstream fields(line);
  unsigned long long number = 0, time_ns = 0;
  fields >> number >> time_ns;
  return time_ns;
}

size_t CheckStoppedRecordingRun(const std::string& dir, const std::string& program, const std::string& recording,
                                const std::string& stop_line, const std::string& err) {
  const size_t refreshes = SplitLines(ReadFileBytes(dir + "/trace.txt")).size();
  const std::string path = dir + "/" + recording;
  int frames = 0;
  if (recording.size() > 4 && recording.compare(recording.size() - 4, 4, ".gif") == 0) {
    frames = GifFrameCount(path);
    EXPECT_GE(frames, 1) << "the GIF is not whole";
  } else {
    frames = VideoFrameCount(path);
    EXPECT_EQ(frames, static_cast<int>(refreshes)) << "the video holds a frame for each refresh";
  }
  const std::vector<std::string> lines = SplitLines(err);
  EXPECT_EQ(lines.size(), 2u) << err;
  if (lines.size() == 2) {
    EXPECT_EQ(lines[0], program + ": " + stop_line);
    const std::string recorded = program + ": recorded \"" + recording + "\", up to ";
    const std::string stopped = " where the run was stopped";
    // The line must be strictly longer than both parts together, so they cannot overlap and some
    // text has to stand between them.
    EXPECT_TRUE(lines[1].rfind(recorded, 0) == 0 && lines[1].size() > recorded.size() + stopped.size() &&
                lines[1].compare(lines[1].size() - stopped.size(), stopped.size(), stopped) == 0)
        << lines[1];
  }
  // The whole set is compared, so a leftover temporary fails the check just as a missing trace
  // does.
  EXPECT_EQ(FileNamesIn(dir), (std::set<std::string>{recording, "trace.txt", "stdout", "stderr"}))
      << "what the run left; " << frames << " frames of " << refreshes << " refreshes kept";
  return refreshes;
}
