// dosbox_config writes the configuration to the file named and nowhere else, and refuses what
// would break it; virtual_x_server runs a command on a server of its own and ends the server
// however the command ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "host/files_and_signals/program_path.h"
#include "tests/support/built_programs.h"
#include "tests/support/run_process.h"

namespace {

// Each case gets a fresh out folder that holds nothing but the output, so a second file written
// beside it would show in the listing. Expected lines must appear whole and in the order given,
// and the absent ones are looked for as line beginnings.
TEST(DosBoxConfigFront, WritesTheNamedFileAlone) {
  const std::string dir = MakeTempDir("dosbox_config_front");
  const std::string drive_c = dir + "/c";
  ASSERT_EQ(RunProcess({"/bin/mkdir", drive_c}).exit_status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> lines;  // in the file, in this order
    std::vector<std::string> absent;
  };
  // The first case gives no cycles and expects cycles=max with the dynamic core; the second fixes
  // 60000 and expects the normal core, and as it names no machine it expects svga_s3.
  const Case cases[] = {
      {"the tests' DOSBox: dynamic core, exit after the autoexec",
       {"--machine", "vgaonly", "--captures", dir + "/cap", "--run", "X.BAT"},
       {"machine=vgaonly", "captures=" + dir + "/cap", "core=dynamic", "cycles=max", "[autoexec]",
        "mount c \"" + drive_c + "\"", "c:", "X.BAT", "exit"},
       {"mapperfile=", "core=normal"}},
      {"the window benchmark's: fixed cycles, doubled, left running",
       {"--cycles", "60000", "--scaler", "normal2x", "--run", "INTRO", "--keep-running"},
       {"machine=svga_s3", "scaler=normal2x", "core=normal", "cycles=fixed 60000", "INTRO"},
       {"exit", "captures=", "core=dynamic"}},
      {"the speed measurement's: a key map",
       {"--cycles", "20000", "--mapper", dir + "/m.map", "--run", "INTRO"},
       {"mapperfile=" + dir + "/m.map", "cycles=fixed 20000", "INTRO", "exit"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = dir + "/out/dosbox.conf";
    ASSERT_EQ(RunProcess({"/bin/mkdir", "-p", dir + "/out"}).exit_status, 0);
    std::vector<std::string> argv = {BuiltProgramPath("dosbox_config"), "--drive-c", drive_c, "--output", output};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const ProcessResult run = RunProcess(argv);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(FileNamesIn(dir + "/out"), std::set<std::string>{"dosbox.conf"});
    // The added newline lets the file's first line be found by the same "\n" + line + "\n" search
    // as the others.
    const std::string text = "\n" + ReadFileBytes(output);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = text.find("\n" + line + "\n", at);
      EXPECT_NE(found, std::string::npos) << line << " missing or out of order";
      // Steps past the newline before the match but leaves the one after it, which the next search
      // needs as its own start. In "\nc:\nX.BAT\n", "c:" is found at 0, the search goes on from 1
      // and finds X.BAT at 3. A missing line leaves the position alone, so the later lines are
      // still checked.
      if (found != std::string::npos) at = found + 1;
    }
    // With no newline at the end of the search text, "mapperfile=" is found whatever value follows
    // it.
    for (const std::string& absent : c.absent) EXPECT_EQ(text.find("\n" + absent), std::string::npos) << absent;
    // A dosbox.conf left from this case would satisfy the next one's listing even if that run
    // wrote nothing.
    ASSERT_EQ(RunProcess({"/bin/rm", "-r", dir + "/out"}).exit_status, 0);
  }
}

TEST(DosBoxConfigFront, RefusesWhatWouldBreakTheFile) {
  const std::string dir = MakeTempDir("dosbox_config_refusals");
  const std::string output = dir + "/dosbox.conf";
  struct Case {
    const char* name;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"a line break in an autoexec line", {"--drive-c", dir, "--run", "INTRO\nDEL *.*", "--output", output}},
      {"a quote in the mounted folder", {"--drive-c", dir + "/a\"b", "--output", output}},
      {"a folder as the output", {"--drive-c", dir, "--output", dir}},
      {"a machine DOSBox lacks", {"--drive-c", dir, "--machine", "vga", "--output", output}},
      {"no cycles", {"--drive-c", dir, "--cycles", "0", "--output", output}},
      {"no folder for C:", {"--output", output}},
  };
  // The folder with the quote exists, so its case can't be refused merely for a missing folder. It
  // is also the one entry the listing below expects after each refusal.
  ASSERT_EQ(RunProcess({"/bin/mkdir", dir + "/a\"b"}).exit_status, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {BuiltProgramPath("dosbox_config")};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    const ProcessResult run = RunProcess(argv);
    EXPECT_NE(run.exit_status, 0);
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"a\"b"});
  }
}

class VirtualXServerFront : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so no test goes on with an empty
    // dir_.
    if (FindOnPath("Xvfb").empty() || FindOnPath("xdpyinfo").empty()) GTEST_SKIP() << "needs Xvfb and xdpyinfo";
    dir_ = MakeTempDir("virtual_x_server_front");
  }
  // Whether a client can open the display.
  static bool Answers(const std::string& display) {
    return RunProcess({FindOnPath("xdpyinfo"), "-display", display}, 20).exit_status == 0;
  }
  // Whether the server is gone is asked of its process, not of its display: another test's
  // server may take the display number as soon as it is free. The command writes the server's
  // process id (the Xvfb among its parent's children) to the file `server`.
  std::string WriteServerPid() const {
    // $PPID is the parent of the shell that runs this, and the pattern is anchored at both ends so
    // that 12 doesn't match 123. The closing `true` matters: the loop's status is that of the last
    // process it looked at, usually no match, and would stop the && chain that follows.
    return "{ for p in /proc/[0-9]*; do [ \"$(cat $p/comm 2>/dev/null)\" = Xvfb ] && "
           "grep -qs \"^PPid:[[:space:]]*$PPID$\" $p/status && echo ${p#/proc/}; done; true; } > " +
           dir_ + "/server";
  }
  // An empty file gives 0, which the callers reject before they ask whether the process is alive.
  pid_t ServerPid() const { return static_cast<pid_t>(std::atol(ReadFileBytes(dir_ + "/server").c_str())); }
  // Signal 0 delivers nothing and only checks that the process exists; EPERM means it does, under
  // another user. Without pid > 0, a 0 would address the test's own process group and count as
  // alive. A process that has ended but was not yet reaped still counts as alive.
  static bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }
  std::string dir_;
};

TEST_F(VirtualXServerFront, RunsTheCommandOnItsServerAndEndsWithItsCode) {
  // Exit code 7 is reached only if every step before it succeeded, so it also shows that a client
  // connected and saw the 800x600 screen.
  const ProcessResult run =
      RunProcess({BuiltProgramPath("virtual_x_server"), "--screen", "800x600", "--", "/bin/sh", "-c",
                  "echo \"$DISPLAY\" > " + dir_ + "/display && " + WriteServerPid() +
                      " && xdpyinfo | grep -q 'dimensions: *800x600 ' && exit 7"});
  EXPECT_EQ(run.exit_status, 7) << run.err;
  const std::string display = ReadFileBytes(dir_ + "/display");
  ASSERT_EQ(display.rfind(":", 0), 0u) << display;
  const pid_t server = ServerPid();
  ASSERT_GT(server, 0) << "no Xvfb under the front";
  EXPECT_FALSE(Alive(server)) << "the server outlived its command";
}

TEST_F(VirtualXServerFront, ASignalGoesToTheCommandAndTheServerEnds) {
  ChildProcess front;
  // The server's id is written first and the display's file is renamed into place last, so once
  // that file appears both are complete. The exec puts sleep in the shell's own process, where the
  // signal reaches it directly.
  ASSERT_TRUE(front.Start({BuiltProgramPath("virtual_x_server"), "--", "/bin/sh", "-c",
                           WriteServerPid() + " && echo \"$DISPLAY\" > " + dir_ + "/display.tmp && mv " + dir_ +
                               "/display.tmp " + dir_ + "/display && exec sleep 300"},
                          Stream::Captured(), Stream::Captured()));
  std::string display;
  ASSERT_TRUE(WaitUntil([&] {
    display = ReadFileBytes(dir_ + "/display");
    return !display.empty();
  }));
  display = display.substr(0, display.find('\n'));
  // Shows that the server was up before the signal, so that its end afterwards means something.
  EXPECT_TRUE(Answers(display));
  const pid_t server = ServerPid();
  ASSERT_GT(server, 0) << "no Xvfb under the front";
  front.Signal(SIGTERM);
  // The limit is well below the command's sleep of 300, so a signal that was not passed on shows
  // as a timeout.
  const ChildResult result = front.Wait(30);
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.signal, SIGTERM) << "the front ends as its command did";
  EXPECT_FALSE(Alive(server)) << "the server outlived its command";
}

TEST_F(VirtualXServerFront, RefusesBadUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
  };
  // The first two cases name a command that would succeed, so an ignored bad option would show as
  // status 0. 127 is the status a shell gives for a command it can't find.
  const Case cases[] = {
      {"a screen without its height", {"--screen", "800", "--", "true"}, 2},
      {"an unknown depth", {"--screen", "800x600x7", "--", "true"}, 2},
      {"a command not found", {"--", "no-such-command-here"}, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {BuiltProgramPath("virtual_x_server")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult run = RunProcess(argv, 30);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_FALSE(run.err.empty());
  }
}

}  // namespace
