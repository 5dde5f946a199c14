// Outputs that cannot be written: every path is checked before the run starts, and a write
// that fails while it runs (a full disk) stops the run at that refresh; each failure is one
// line naming the file with the system's reason, and status 4.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include "harness/test_files.h"
#include "tests/support/recorded_files.h"
#include "tests/support/run_logs.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

// Gives the intro or the poller an output that cannot be written and checks for status 4 and one
// exact or prefixed line on stderr. Two tables drive parameterized tests. The path cases set up an
// obstacle, run the intro and compare the folder's contents before and after, to show that nothing
// ran or was written. The full disk cases link an output to /dev/full and use a second, healthy
// log to see how far emulated time got. Expand turns the tables' placeholders into the real folder
// and system messages for both.
std::string Reason(int error_number) { return std::strerror(error_number); }

// Maps each path below the folder to its bytes, so comparing two snapshots reveals added, removed
// and changed files alike. The map sorts by path, which makes the comparison independent of the
// order the directory is listed in. A symbolic link to a regular file is recorded with its
// target's bytes.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    contents[entry.path().string()] = entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "<folder>";
  }
  return contents;
}

// One refused output: prepare creates the obstacle in an empty folder, and arguments builds the
// options that run into it. Both are plain function pointers because the folder is known only when
// the test runs, so the lambdas in the table can capture nothing.
struct PathCase {
  const char* name;
  void (*prepare)(const std::string& dir);
  std::vector<std::string> (*arguments)(const std::string& dir);
  // Names such as ENOENT stand for the system's message, which Expand fills in.
  const char* line;  // after "intro: ", with DIR for the case's folder
  bool needs_ffmpeg;
  // Set where the obstacle is a permission bit, which does not stop root.
  bool needs_permissions;
};

// GoogleTest finds this overload by argument type and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

const PathCase kPathCases[] = {
    {"screenshot_missing_folder", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--screenshot", "15:" + d + "/missing/late.png"};
     },
     "cannot write \"DIR/missing/late.png\": ENOENT", false, false},
    {"screenshot_is_a_folder", [](const std::string& d) { fs::create_directory(d + "/late.png"); },
     [](const std::string& d) {
       return std::vector<std::string>{"--screenshot", "15:" + d + "/late.png"};
     },
     "cannot write \"DIR/late.png\": EISDIR", false, false},
    {"screenshot_folder_is_a_file", [](const std::string& d) { std::ofstream(d + "/file") << "x"; },
     [](const std::string& d) {
       return std::vector<std::string>{"--screenshot", "15:" + d + "/file/late.png"};
     },
     "cannot write \"DIR/file/late.png\": ENOTDIR", false, false},
    {"screenshot_read_only_folder",
     [](const std::string& d) {
       fs::create_directory(d + "/shut");
       // Without the write bit, creating a file inside fails with EACCES. Read and execute stay,
       // so Contents can still list the folder.
       fs::permissions(d + "/shut", fs::perms::owner_read | fs::perms::owner_exec);
     },
     [](const std::string& d) {
       return std::vector<std::string>{"--screenshot", "15:" + d + "/shut/late.png"};
     },
     "cannot write \"DIR/shut/late.png\": EACCES", false, true},
    {"view_screenshot_missing_folder", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--view-screenshot", "15:" + d + "/missing/v.png"};
     },
     "cannot write \"DIR/missing/v.png\": ENOENT", false, false},
    {"view_screenshot_is_a_folder", [](const std::string& d) { fs::create_directory(d + "/v.png"); },
     [](const std::string& d) {
       return std::vector<std::string>{"--view-screenshot", "15:" + d + "/v.png"};
     },
     "cannot write \"DIR/v.png\": EISDIR", false, false},
    {"frames_parent_missing", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/missing/frames"};
     },
     "cannot create \"DIR/missing/frames\": ENOENT", false, false},
    {"frames_is_a_file", [](const std::string& d) { std::ofstream(d + "/frames") << "x"; },
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/frames"};
     },
     "cannot write into \"DIR/frames\": ENOTDIR", false, false},
    {"trace_missing_folder", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--trace", d + "/missing/t.txt"};
     },
     "cannot write \"DIR/missing/t.txt\": ENOENT", false, false},
    {"port_log_is_a_folder", [](const std::string& d) { fs::create_directory(d + "/ports"); },
     [](const std::string& d) {
       return std::vector<std::string>{"--port-log", d + "/ports"};
     },
     "cannot write \"DIR/ports\": EISDIR", false, false},
    {"trace_hard_linked",
     [](const std::string& d) {
       std::ofstream(d + "/t.txt") << "x";
       // Gives the one file two names, so its link count is the 2 in the expected message.
       fs::create_hard_link(d + "/t.txt", d + "/t-too.txt");
     },
     [](const std::string& d) {
       return std::vector<std::string>{"--trace", d + "/t.txt"};
     },
     "cannot write \"DIR/t.txt\": it has 2 names (hard links), which a new file in its place would part, so it is not "
     "replaced",
     false, false},
    {"gif_missing_folder", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--record", d + "/missing/r.gif"};
     },
     "cannot write \"DIR/missing/r.gif\": ENOENT", false, false},
    {"video_missing_folder", [](const std::string&) {},
     [](const std::string& d) {
       // Only this path case needs ffmpeg; the GIF case above runs without it.
       return std::vector<std::string>{"--record", d + "/missing/r.mp4"};
     },
     "cannot write \"DIR/missing/r.mp4\": ENOENT", true, false},
};

// Replaces the first occurrence of each error name, then the first DIR. The names go first because
// EISDIR and ENOTDIR themselves contain DIR, and because the inserted folder path is then never
// searched for them. With the folder /tmp/x, "DIR/late.png": EISDIR becomes "/tmp/x/late.png":
// followed by the system's text for EISDIR.
std::string Expand(std::string text, const std::string& dir) {
  const std::pair<const char*, int> reasons[] = {
      {"ENOENT", ENOENT}, {"EISDIR", EISDIR}, {"ENOTDIR", ENOTDIR}, {"EACCES", EACCES}, {"ENOSPC", ENOSPC}};
  for (const auto& [name, number] : reasons) {
    const size_t at = text.find(name);
    if (at != std::string::npos) text.replace(at, std::strlen(name), Reason(number));
  }
  const size_t at = text.find("DIR");
  if (at != std::string::npos) text.replace(at, 3, dir);
  return text;
}

class OutputPathTest : public testing::TestWithParam<PathCase> {};

// The intro would end at about 3 s with the credit line; a screenshot at 15 s would come
// after that, at the end of the run. Each refusal comes before anything runs.
TEST_P(OutputPathTest, IsCheckedBeforeTheRunStarts) {
  const PathCase& c = GetParam();
  if (c.needs_ffmpeg && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("paths-") + c.name);
  c.prepare(dir);
  // Asks the system whether the folder is really closed to this user: if it can be written after
  // all, the expected refusal cannot happen.
  if (c.needs_permissions && access((dir + "/shut").c_str(), W_OK) == 0) GTEST_SKIP() << kRootIgnoresPermissions;
  // Taken after prepare, so the obstacle itself is part of the expected contents.
  const auto before = Contents(dir);
  // The extra screenshot at 2 s has a writable path and falls within the run. If the program
  // started in spite of the bad output, other.png could appear and the comparison of contents
  // would show it.
  std::vector<std::string> argv = {INTRO_BINARY, "--headless", "--keys",       "1:down:esc",
                                   "--until",    "20",         "--screenshot", "2:" + dir + "/other.png"};
  const std::vector<std::string> more = c.arguments(dir);
  argv.insert(argv.end(), more.begin(), more.end());
  const ProcessResult run = RunProcess(argv);
  EXPECT_EQ(run.exit_status, 4);
  // The whole of stderr is compared, so a second message or a warning fails the test too.
  EXPECT_EQ(run.err, "intro: " + Expand(c.line, dir) + "\n");
  EXPECT_TRUE(run.out.empty()) << "the program ran: " << run.out;
  EXPECT_EQ(Contents(dir), before) << "a file was written";
}

// Case names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Outputs, OutputPathTest, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A link another user planted in a shared sticky folder, leading to a file of the user's:
// refused before the run, the file untouched.
TEST(OutputPaths, APlantedLinkInAStickyFolderIsRefusedBeforeTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  const std::string dir = MakeTempDir("paths-planted-link");
  fs::create_directory(dir + "/sticky");
  // Open to all with the sticky bit, the same mode as a usual shared temporary folder.
  fs::permissions(dir + "/sticky", fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(dir + "/notes.txt") << "notes";
  fs::create_symlink(dir + "/notes.txt", dir + "/sticky/run.txt");
  // lchown changes the owner of the link itself, where chown would follow it and give away
  // notes.txt. The numeric ids need no account on the system.
  ASSERT_EQ(lchown((dir + "/sticky/run.txt").c_str(), 64101, 64101), 0);
  const auto before = Contents(dir);
  const ProcessResult run =
      RunProcess({INTRO_BINARY, "--headless", "--until", "5", "--trace", dir + "/sticky/run.txt"});
  EXPECT_EQ(run.exit_status, 4);
  EXPECT_EQ(run.err,
            "intro: cannot write \"" + dir +
                "/sticky/run.txt\": it leads through a link that another user made in a folder anyone may write "
                "to (with the sticky bit), so it is not followed\n");
  EXPECT_TRUE(run.out.empty()) << "the program ran: " << run.out;
  // The notes are recorded under their own name and through the link, so a write by either route
  // shows up, as does a replaced link.
  EXPECT_EQ(Contents(dir), before);
}

// One output that opens normally but fails on writing: /dev/full accepts an open and answers
// writes with ENOSPC. The expected line is matched only as the start of stderr, since ffmpeg's own
// words may follow it.
struct FullCase {
  const char* name;
  const char* link;  // under the case's folder, to /dev/full
  std::vector<std::string> (*arguments)(const std::string& dir);
  const char* line;  // after "retrace_poller: ", DIR for the folder
  // The witness must be a different log from the one that fails. The trace case therefore watches
  // the port log, and the other cases watch the trace.
  bool witness_is_port_log;
  bool needs_ffmpeg;
};

void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

const FullCase kFullCases[] = {
    {"trace", "t.txt",
     [](const std::string& d) {
       return std::vector<std::string>{"--trace", d + "/t.txt"};
     },
     "cannot write \"DIR/t.txt\": ENOSPC", true, false},
    {"port_log", "p.txt",
     [](const std::string& d) {
       return std::vector<std::string>{"--port-log", d + "/p.txt"};
     },
     "cannot write \"DIR/p.txt\": ENOSPC", false, false},
    {"frames", "frames/000002.png",
     [](const std::string& d) {
       // The link is one numbered image inside the folder, so the folder itself can be used and
       // only the write of that image fails.
       return std::vector<std::string>{"--frames", d + "/frames"};
     },
     "cannot write \"DIR/frames/000002.png\": ENOSPC", false, false},
    {"screenshot", "s.png",
     [](const std::string& d) {
       // At 0.1 s the capture falls early enough for the failure to come well inside the 3 s bound
       // checked below.
       return std::vector<std::string>{"--screenshot", "0.1:" + d + "/s.png"};
     },
     "cannot write \"DIR/s.png\": ENOSPC", false, false},
    {"view_screenshot", "v.png",
     [](const std::string& d) {
       return std::vector<std::string>{"--view-screenshot", "0.1:" + d + "/v.png"};
     },
     "cannot write \"DIR/v.png\": ENOSPC", false, false},
    {"crt_video", "c.mkv",
     [](const std::string& d) {
       return std::vector<std::string>{"--look", "crt", "--record", d + "/c.mkv"};
     },
     "ffmpeg stopped taking frames for \"DIR/c.mkv\": ffmpeg said \"", false, true},
    {"gif", "r.gif",
     [](const std::string& d) {
       return std::vector<std::string>{"--record", d + "/r.gif"};
     },
     "cannot write \"DIR/r.gif\": ENOSPC", false, false},
    {"video", "r.mkv",
     [](const std::string& d) {
       // The expected text stops at the opening quote, because what ffmpeg says is not fixed; the
       // test looks for the system's reason separately.
       return std::vector<std::string>{"--record", d + "/r.mkv"};
     },
     "ffmpeg stopped taking frames for \"DIR/r.mkv\": ffmpeg said \"", false, true},
};

class FullDiskTest : public testing::TestWithParam<FullCase> {};

// The poller never ends on its own: an error noticed only at the end (or when a large buffer
// fills) would come a minute (or many seconds) of emulated time later, which the witness log
// would hold.
TEST_P(FullDiskTest, StopsTheRunAtTheRefreshItHappensWithTheReason) {
  const FullCase& c = GetParam();
  if (c.needs_ffmpeg && !HaveFfmpeg()) GTEST_SKIP() << kNoFfmpeg;
  const std::string dir = MakeTempDir(std::string("full-") + c.name);
  // Only the frames case has a subfolder to create. For the others the parent is the case's
  // folder, and create_directories accepts one that exists.
  fs::create_directories(fs::path(dir + "/" + c.link).parent_path());
  fs::create_symlink("/dev/full", dir + "/" + c.link);
  const std::string witness = dir + "/witness.txt";
  // If the failure went unnoticed, the run would go on to the 60 s limit and the witness would
  // record times far beyond the bound.
  std::vector<std::string> argv = {
      POLLER_BINARY, "--headless", "--until", "60", c.witness_is_port_log ? "--port-log" : "--trace", witness};
  const std::vector<std::string> more = c.arguments(dir);
  argv.insert(argv.end(), more.begin(), more.end());
  const ProcessResult run = RunProcess(argv);
  EXPECT_EQ(run.exit_status, 4);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: 0 when stderr begins with the line, npos otherwise.
  EXPECT_EQ(run.err.rfind("retrace_poller: " + Expand(c.line, dir), 0), 0u) << run.err;
  EXPECT_NE(run.err.find(Reason(ENOSPC)), std::string::npos) << run.err;
  // Exactly one newline means one message, so the same failure is not reported again while the run
  // shuts down.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The time of the witness's last entry shows how far the run got. An empty log counts as 0 and
  // passes, which also keeps back() from being called on an empty vector.
  const uint64_t reached_ns = c.witness_is_port_log
                                  ? (ReadPortLog(witness).empty() ? 0 : ReadPortLog(witness).back().time_ns)
                                  : (ReadTrace(witness).empty() ? 0 : ReadTrace(witness).back().time_ns);
  // A few refreshes at most; a video's encoder holds some 40 frames before its first write.
  EXPECT_LT(reached_ns, 3000000000u) << "the run went on after the failure";
  // With root's rights, replacing or removing the link's target would damage the system's device,
  // so it must still be a character device afterwards.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDiskTest, testing::ValuesIn(kFullCases),
                         [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

}  // namespace
