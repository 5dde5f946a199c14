// scripts/debian12_check.sh with stand-ins for debootstrap and chroot, in a folder whose name
// holds a space and a newline: while the command runs inside, its mounts are seen there and
// not in the host's view; killed outright (SIGKILL), or stopped (SIGTERM) with a command that
// ignores the signal, it leaves no mount and no process behind, and the stop reaches the
// command first. A --dir that is a link is refused, and so is a machine where unshare is.
// Needs root and unshare (skipped elsewhere).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(VKR_SOURCE_DIR) + "/scripts/debian12_check.sh";

// The stream is a temporary and closes at once. That matters because Linux refuses to execute a
// file that is still open for writing. The permissions replace the old mode, giving 0744.
void WriteExecutable(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// findmnt --raw escapes a target's space, newline and backslash as \xHH.
std::string Unescape(const std::string& raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    // For a\x20b the two digits after the x give the character 0x20, a space. Adding 3 here and 1
    // in the loop header steps over all four characters. A backslash without a full escape after
    // it is copied as it is.
    if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
      text += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      text += raw[i];
    }
  }
  return text;
}

// The mount points at or under `dir`, in the host's view or in the one of process `task`.
std::vector<std::string> MountsUnder(const fs::path& dir, pid_t task = 0) {
  std::vector<std::string> argv{"/usr/bin/env", "findmnt", "--raw", "--noheadings", "--output", "TARGET"};
  // With --task, findmnt reads the mount table of that process, which differs from the host's when
  // the process has a mount namespace of its own.
  if (task != 0) argv.insert(argv.end(), {"--task", std::to_string(task)});
  const ProcessResult found = RunProcess(argv, 60);
  std::vector<std::string> mounts;
  size_t start = 0;
  while (start < found.out.size()) {
    const size_t end = found.out.find('\n', start);
    const std::string target = Unescape(found.out.substr(start, end - start));
    // The slash is added so that a neighbour whose name merely starts with the same text, such as
    // /w/system2 beside /w/system, is not counted.
    if (target == dir.string() || target.rfind(dir.string() + "/", 0) == 0) mounts.push_back(target);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return mounts;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "; ";
  return text;
}

// The processes whose environment holds `entry` ("FAKE_MARKS=...").
std::vector<std::string> ProcessesWith(const std::string& entry) {
  std::vector<std::string> found;
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string name = process.path().filename();
    if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    // The environ file holds the entries with a NUL after each. Child processes inherit the entry
    // unless it is removed, so this also finds helpers whose process numbers the test never
    // learns.
    const std::string environment = ReadFileBytes((process.path() / "environ").string());
    size_t start = 0;
    while (start < environment.size()) {
      const size_t end = environment.find('\0', start);
      // The comparison covers the entry from NUL to NUL, so a longer value that starts with the
      // same text doesn't match.
      if (environment.compare(start, end - start, entry) == 0) found.push_back(name);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return found;
}

// Signal 0 delivers nothing and only asks whether the process exists. One that has ended but was
// not yet reaped still counts as running.
bool Running(pid_t pid) { return kill(pid, 0) == 0; }

class DebianCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown() runs after a skip as well. Both skips come before work_ is set, so it finds an
    // empty path and returns.
    if (getuid() != 0) GTEST_SKIP() << "needs root";
    if (RunProcess({"/usr/bin/env", "unshare", "--mount", "--propagation", "private", "--pid", "--fork", "--kill-child",
                    "true"},
                   60)
            .exit_status != 0) {
      GTEST_SKIP() << "unshare is not allowed here";
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vkr-debian-check-XXXXXX";
    // mkdtemp() writes the final name over the X's in this same buffer, so `pattern` is the
    // folder's path afterwards. work_ is set only once that has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    fs::create_directories(work_ / "bin");
    fs::create_directories(work_ / "repo");
    WriteExecutable(work_ / "bin/debootstrap",
                    "#!/bin/bash\ntarget=${!#}\n"
                    "mkdir -p \"$target\"/{root,etc,usr/local/share/ca-certificates,var/cache/apt/archives}\n");
    // The README command: says where it runs, notes a stop signal and goes on.
    WriteExecutable(work_ / "bin/chroot",
                    "#!/bin/bash\n"
                    "case \"$2\" in\n"
                    "  dpkg-query) echo \"ii base-files 100\" ;;\n"
                    "  env)\n"
                    "    [ -n \"${FAKE_MARKS:-}\" ] || exit 0\n"
                    "    trap 'echo TERM >>\"$FAKE_MARKS/signals\"' TERM\n"
                    "    read -r pid _ </proc/self/stat\n"
                    "    echo \"$pid\" >\"$FAKE_MARKS/pid.new\"\n"
                    "    mv \"$FAKE_MARKS/pid.new\" \"$FAKE_MARKS/pid\"\n"
                    "    while :; do sleep 0.1; done ;;\n"
                    "esac\n");
    const std::string repo = (work_ / "repo").string();
    std::ofstream(work_ / "repo/README.md") << "checkout\n";
    for (const std::vector<std::string>& git :
         {std::vector<std::string>{"init", "-q"},
          {"add", "README.md"},
          {"-c", "user.name=test", "-c", "user.email=test@localhost", "commit", "-qm", "files"}}) {
      // The commit in the list above carries its own user name and address, so it works on a
      // machine where git has no identity set.
      std::vector<std::string> argv{"/usr/bin/env", "git", "-C", repo};
      argv.insert(argv.end(), git.begin(), git.end());
      ASSERT_EQ(RunProcess(argv, 60).exit_status, 0);
    }
  }

  // A check that failed may have left its command running and the host's /dev mounted here:
  // end the one, and never delete through the other.
  void TearDown() override {
    if (work_.empty()) return;
    for (const pid_t pid : inside_) kill(pid, SIGKILL);
    std::vector<std::string> mounts = MountsUnder(work_);
    // Sorting in descending order puts /w/dev/pts before /w/dev, so inner mounts are released
    // before the ones that hold them.
    std::sort(mounts.rbegin(), mounts.rend());
    for (const std::string& mount : mounts) RunProcess({"/usr/bin/env", "umount", "-l", mount}, 60);
    // The mounts are listed again, and the folder is deleted only if none is left.
    // --one-file-system is a second guard against going into another file system.
    if (MountsUnder(work_).empty()) RunProcess({"/usr/bin/env", "rm", "-rf", "--one-file-system", work_.string()}, 60);
  }

  std::string Path() const { return "PATH=" + (work_ / "bin").string() + ":" + std::getenv("PATH"); }

  fs::path work_;
  // Each process number is stored as soon as it is known, so TearDown() can end the command even
  // when a later check fails.
  std::vector<pid_t> inside_;
};

TEST_F(DebianCheckTest, NoMountOrProcessOutlivesTheCheck) {
  // SIGKILL can't be caught, so the script gets no chance to clean up; after SIGTERM it does. Each
  // round has its own marks and system folders, so one leaves nothing for the other to find.
  for (const int signal_number : {SIGKILL, SIGTERM}) {
    const std::string name = signal_number == SIGKILL ? "KILL" : "TERM";
    SCOPED_TRACE("SIG" + name);
    const fs::path marks = work_ / ("marks-" + name);
    const fs::path dir = work_ / ("system " + name + "\nx");
    fs::create_directories(marks);
    ChildProcess check;
    ASSERT_TRUE(check.Start({"/usr/bin/env", "FAKE_MARKS=" + marks.string(), Path(), "bash", kScript, "--dir",
                             dir.string(), "--source", (work_ / "repo").string(), "play"},
                            Stream::File((work_ / ("log-" + name)).string()),
                            Stream::File((work_ / ("err-" + name)).string())));
    const fs::path pid_file = marks / "pid";
    if (!WaitUntil([&] { return !ReadFileBytes(pid_file.string()).empty(); })) {
      ADD_FAILURE() << "the command never ran inside: " << ReadFileBytes((work_ / ("err-" + name)).string());
      check.Signal(SIGKILL);
      check.Wait(60);
      continue;
    }
    const pid_t inside = std::stoi(ReadFileBytes(pid_file.string()));
    inside_.push_back(inside);
    // This shows that there is a mount inside at all. Without it, the next check would also pass
    // for a script that mounts nothing.
    EXPECT_FALSE(MountsUnder(dir / "dev", inside).empty()) << "no /dev mounted where the command runs";
    EXPECT_TRUE(MountsUnder(dir).empty()) << "mounts in the host's view while it runs: " << Joined(MountsUnder(dir));

    check.Signal(signal_number);
    const ChildResult result = check.Wait(30);
    EXPECT_FALSE(result.timed_out) << "the check still runs 30 s after the signal";
    // A process ended by a signal is turned into the shell's form, so dying from the signal and
    // exiting with the matching status count alike: 137 for SIGKILL (128 + 9), 143 for SIGTERM
    // (128 + 15).
    const int status = result.exit_status >= 0 ? result.exit_status : 128 + result.signal;
    EXPECT_EQ(status, 128 + signal_number) << ReadFileBytes((work_ / ("err-" + name)).string());
    // The command inside may end a moment after the script does, so this waits instead of looking
    // once.
    EXPECT_TRUE(WaitUntil([&] { return !Running(inside); })) << "the command inside still runs";
    EXPECT_EQ(Joined(ProcessesWith("FAKE_MARKS=" + marks.string())), "") << "processes left behind";
    EXPECT_EQ(Joined(MountsUnder(dir)), "") << "mounts left in the host's view";
    if (signal_number == SIGTERM) {
      // The added line end lets the first line match like any other, and the search still takes
      // only a whole line.
      EXPECT_NE(("\n" + ReadFileBytes((marks / "signals").string())).find("\nTERM\n"), std::string::npos)
          << "the command inside never got the signal";
      EXPECT_FALSE(fs::exists(dir)) << "the system was not removed";
    }
  }
}

TEST_F(DebianCheckTest, RefusesADirThatIsALink) {
  fs::create_directories(work_ / "empty");
  // A relative link target is resolved from the folder that holds the link, so "empty" leads to
  // work_/empty.
  fs::create_directory_symlink("empty", work_ / "link");
  // The slash after the link's name makes the path resolve to the folder behind it, so a plain
  // test for a link would see a directory. The refusal has to hold for this spelling too.
  const ProcessResult run = RunProcess({"/usr/bin/env", Path(), "bash", kScript, "--dir",
                                        (work_ / "link").string() + "/", "--source", (work_ / "repo").string(), "play"},
                                       60);
  const std::string message = run.out + run.err;
  EXPECT_EQ(run.exit_status, 2) << message;
  EXPECT_NE(message.find("is a symbolic link"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_empty(work_ / "empty")) << "the folder it leads to was written to";
}

// Where namespaces are refused, it says so and makes nothing.
TEST_F(DebianCheckTest, SaysSoWhereUnshareIsRefused) {
  WriteExecutable(work_ / "bin/unshare",
                  "#!/bin/sh\necho \"unshare: unshare failed: Operation not permitted\" >&2\nexit 1\n");
  const ProcessResult run = RunProcess({"/usr/bin/env", Path(), "bash", kScript, "--dir", (work_ / "refused").string(),
                                        "--source", (work_ / "repo").string(), "play"},
                                       60);
  const std::string message = run.out + run.err;
  EXPECT_EQ(run.exit_status, 1) << message;
  EXPECT_NE(message.find("namespaces are not allowed here (unshare: unshare failed: Operation not permitted)"),
            std::string::npos)
      << message;
  EXPECT_FALSE(fs::exists(work_ / "refused")) << "the folder was made";
}

}  // namespace
