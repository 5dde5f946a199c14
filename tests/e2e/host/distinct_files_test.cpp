// One file, one role: two inputs or outputs that are the same file, by whatever names, are
// refused before anything runs with status 2 and one line naming both; nothing is written
// and the input stays as it was. Sinks (/dev/null) may take several outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "harness/child_process.h"
#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

// One case: prepare sets up links and files in an empty folder, then arguments builds the extra
// options for that folder. The folder is known only at run time, so both take it as a parameter;
// the lambdas capture nothing and so convert to plain function pointers.
struct Clash {
  // Also the end of the test's name and part of its folder's name, so it must be unique and keep
  // to letters, digits and underscores.
  const char* name;
  void (*prepare)(const std::string& dir);
  std::vector<std::string> (*arguments)(const std::string& dir);
  const char* out_file;  // standard output goes to DIR/out_file when set
  const char* err_file;  // standard error likewise
  // Written as "--trace /f" and completed by UnderDir; text without a path, such as "standard
  // output", is looked for as it stands.
  const char* first;     // what the line names, each under DIR when it starts with '/'
  const char* second;
};

// GoogleTest finds this by the argument's type when it prints a parameter, so it has to stay in
// the same namespace as the struct. Without it a failure would show the struct's raw bytes.
void PrintTo(const Clash& c, std::ostream* out) { *out << c.name; }

// Exactly 4096 bytes, the size --rom-font accepts, so the font is not refused for its length
// before the clash is noticed.
void WriteFont(const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(4096, '\x5A'); }

// The cases go from equal names to names that meet only through the file system: dots, symbolic
// links, hard links, links to nothing yet, and files inside the frames folder. For the last kind
// the file comes first and the folder second. Often neither path exists beforehand, so comparing
// existing files is not enough.
const Clash kClashes[] = {
    {"rom_font_and_trace", [](const std::string& d) { WriteFont(d + "/font.bin"); },
     [](const std::string& d) {
       // An input and an output: opening the trace for writing would destroy the font it was about
       // to be drawn from.
       return std::vector<std::string>{"--rom-font", d + "/font.bin", "--trace", d + "/font.bin"};
     },
     nullptr, nullptr, "--rom-font /font.bin", "--trace /font.bin"},
    {"trace_and_screenshot_new", [](const std::string&) {},
     [](const std::string& d) {
       // Nothing exists at this path yet. The screenshot's file is the part after "1:", so the
       // time must be split off before the names can be compared.
       return std::vector<std::string>{"--trace", d + "/x", "--screenshot", "1:" + d + "/x"};
     },
     nullptr, nullptr, "--trace /x", "--screenshot /x"},
    {"dot_in_the_path", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--trace", d + "/f", "--port-log", d + "/./f"};
     },
     nullptr, nullptr, "--trace /f", "--port-log /./f"},
    {"folder_by_a_link",
     [](const std::string& d) {
       fs::create_directory(d + "/real");
       // The link's target is relative and resolves from the link's own folder, so /link/r.gif and
       // /real/r.gif will be one file once it is written.
       fs::create_symlink("real", d + "/link");
     },
     [](const std::string& d) {
       return std::vector<std::string>{"--record", d + "/real/r.gif", "--screenshot", "1:" + d + "/link/r.gif"};
     },
     nullptr, nullptr, "--record /real/r.gif", "--screenshot /link/r.gif"},
    {"hard_link",
     [](const std::string& d) {
       std::ofstream(d + "/a") << "a";
       // Two names with nothing in common in their paths; just the identity of the file on disk
       // shows that they are the same.
       fs::create_hard_link(d + "/a", d + "/b");
     },
     [](const std::string& d) {
       return std::vector<std::string>{"--trace", d + "/a", "--port-log", d + "/b"};
     },
     nullptr, nullptr, "--trace /a", "--port-log /b"},
    {"dangling_link", [](const std::string& d) { fs::create_symlink("new.txt", d + "/l"); },
     [](const std::string& d) {
       // Writing through the link would create new.txt, the very file the other option names,
       // although neither can be opened yet.
       return std::vector<std::string>{"--trace", d + "/l", "--port-log", d + "/new.txt"};
     },
     nullptr, nullptr, "--trace /l", "--port-log /new.txt"},
    {"two_screenshots", [](const std::string&) {},
     [](const std::string& d) {
       // The same option twice, at different times: the later picture would replace the earlier
       // one.
       return std::vector<std::string>{"--screenshot", "1:" + d + "/s.png", "--screenshot", "2:" + d + "/s.png"};
     },
     nullptr, nullptr, "--screenshot /s.png", "--screenshot /s.png"},
    {"inside_new_frames", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/frames", "--trace", d + "/frames/t.txt"};
     },
     nullptr, nullptr, "--trace /frames/t.txt", "--frames /frames"},
    {"inside_frames_by_a_link",
     [](const std::string& d) {
       fs::create_directory(d + "/frames");
       fs::create_symlink("frames", d + "/fl");
     },
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/frames", "--screenshot", "1:" + d + "/fl/000001.png"};
     },
     nullptr, nullptr, "--screenshot /fl/000001.png", "--frames /frames"},
    {"screenshot_and_view_screenshot", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--screenshot", "1:" + d + "/s.png", "--view-screenshot", "2:" + d + "/s.png"};
     },
     nullptr, nullptr, "--screenshot /s.png", "--view-screenshot /s.png"},
    {"view_screenshot_inside_frames", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/frames", "--view-screenshot", "1:" + d + "/frames/v.png"};
     },
     nullptr, nullptr, "--view-screenshot /frames/v.png", "--frames /frames"},
    // The frames folder does not exist yet: each name is taken as it will resolve once it does.
    {"inside_new_frames_by_dots", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/fr", "--trace", d + "/./fr/./000001.png"};
     },
     nullptr, nullptr, "--trace /./fr/./000001.png", "--frames /fr"},
    {"inside_new_frames_through_its_parent", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/fr", "--record", d + "/fr/../fr/x.gif"};
     },
     nullptr, nullptr, "--record /fr/../fr/x.gif", "--frames /fr"},
    {"inside_new_frames_by_a_dangling_link",
     [](const std::string& d) { fs::create_symlink("fr/./000001.png", d + "/t.txt"); },
     [](const std::string& d) {
       // The link points into a folder that is still to be made, so its text has to be followed by
       // hand and the dot in it removed.
       return std::vector<std::string>{"--frames", d + "/fr", "--trace", d + "/t.txt"};
     },
     nullptr, nullptr, "--trace /t.txt", "--frames /fr"},
    {"below_new_frames", [](const std::string&) {},
     [](const std::string& d) {
       // Being inside counts at any depth, not just directly in the folder.
       return std::vector<std::string>{"--frames", d + "/fr", "--port-log", d + "/fr/sub/p.txt"};
     },
     nullptr, nullptr, "--port-log /fr/sub/p.txt", "--frames /fr"},
    {"trace_is_the_frames_folder", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--frames", d + "/out", "--trace", d + "/out"};
     },
     nullptr, nullptr, "--trace /out", "--frames /out"},
    {"standard_output", [](const std::string&) {},
     [](const std::string& d) {
       // The harness sends standard output into the same file, as "> log.txt" in a shell would, so
       // the trace and the printed text would overwrite each other.
       return std::vector<std::string>{"--trace", d + "/log.txt"};
     },
     "log.txt", nullptr, "--trace /log.txt", "standard output"},
    {"standard_error", [](const std::string&) {},
     [](const std::string& d) {
       return std::vector<std::string>{"--port-log", d + "/log.txt"};
     },
     nullptr, "log.txt", "--port-log /log.txt", "standard error"},
};

// "--trace /f" as the message names it: the path under DIR, in quotes.
std::string UnderDir(const std::string& text, const std::string& dir) {
  // Splits at the space before the path: with the folder /tmp/x, "--trace /f" becomes --trace
  // "/tmp/x/f". Text without " /" is returned unchanged.
  const size_t slash = text.find(" /");
  return slash == std::string::npos ? text : text.substr(0, slash + 1) + "\"" + dir + text.substr(slash + 1) + "\"";
}

// A null name means that the stream is captured and can be read from the result; otherwise it goes
// to that file under the test's folder.
Stream StreamFor(const char* file, const std::string& dir) {
  return file != nullptr ? Stream::File(dir + "/" + file) : Stream::Captured();
}

class ClashTest : public testing::TestWithParam<Clash> {};

TEST_P(ClashTest, IsRefusedBeforeTheRunInOneLineNamingBoth) {
  const Clash& c = GetParam();
  const std::string dir = MakeTempDir(std::string("clash-") + c.name);
  c.prepare(dir);
  // A picture of the folder before the run: each path with its content. Folders and links to
  // nothing are kept with empty text, so one that appears or vanishes is noticed too.
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    before[entry.path().string()] = entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "";
  }
  // The key and the limit matter only if the run is not refused: it then ends by 20 seconds at the
  // latest and fails on its status.
  std::vector<std::string> argv = {INTRO_BINARY, "--headless", "--keys", "1:down:esc", "--until", "20"};
  const std::vector<std::string> more = c.arguments(dir);
  argv.insert(argv.end(), more.begin(), more.end());
  const ChildResult run = RunChild(argv, StreamFor(c.out_file, dir), StreamFor(c.err_file, dir));
  // When standard error is itself one of the two clashing files, the message lands in that file
  // and has to be read from there.
  const std::string err = c.err_file != nullptr ? ReadFileBytes(dir + "/" + c.err_file) : run.err;
  EXPECT_EQ(run.exit_status, 2) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(UnderDir(c.first, dir)), std::string::npos) << err;
  EXPECT_NE(err.find(UnderDir(c.second, dir)), std::string::npos) << err;
  EXPECT_TRUE(run.out.empty()) << "the program ran: " << run.out;
  std::map<std::string, std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string path = entry.path().string();
    if ((c.out_file != nullptr && path == dir + "/" + c.out_file) ||
        (c.err_file != nullptr && path == dir + "/" + c.err_file)) {
      continue;  // the shell's redirection made it
    }
    after[path] = entry.is_regular_file() ? ReadFileBytes(path) : "";
  }
  // The redirected files are dropped from this side as well, so the two maps cover the same paths;
  // erasing a name that is not there does nothing.
  for (const char* file : {c.out_file, c.err_file}) {
    if (file != nullptr) before.erase(dir + "/" + file);
  }
  // Comparing whole maps catches a new file, a missing one and changed content alike.
  EXPECT_EQ(after, before) << "something was written or changed";
}

// The case's own name replaces the default index, so a failure reads as ".../hard_link" and not as
// ".../4".
INSTANTIATE_TEST_SUITE_P(SameFile, ClashTest, testing::ValuesIn(kClashes),
                         [](const testing::TestParamInfo<Clash>& info) { return std::string(info.param.name); });

// Not clashes: sinks named twice, standard output and error in one file (2>&1) beside a
// trace of its own, and names that only look alike.
TEST(DistinctFiles, SinksSharedStreamsAndLookalikesAreAccepted) {
  const std::string dir = MakeTempDir("clash-none");
  // "frames", "frames2" and "frames.txt" share their first letters: a check that compared paths as
  // plain text prefixes would take the last two to lie inside the first.
  fs::create_directory(dir + "/frames");
  fs::create_directory(dir + "/frames2");
  const struct {
    std::vector<std::string> arguments;
    // True sends standard output and standard error to one file, which is allowed because neither
    // is an output named on the command line.
    bool shared_streams;
  } cases[] = {
      {{"--trace", "/dev/null", "--port-log", "/dev/null", "--screenshot", "1:/dev/null"}, false},
      {{"--trace", dir + "/t.txt"}, true},
      {{"--trace", dir + "/frames.txt", "--frames", dir + "/frames", "--screenshot", "1:" + dir + "/frames2/../s.png"},
       false},
      // Beside a frames folder still to be made, reached through it.
      {{"--frames", dir + "/new-frames", "--trace", dir + "/new-frames/../beside.txt"}, false},
  };
  for (const auto& c : cases) {
    // The second word is the first option's value, so each case needs at least two arguments.
    SCOPED_TRACE(c.arguments[1]);
    // There is no time limit here, so status 0 shows that the run was accepted and came to its own
    // end.
    std::vector<std::string> argv = {FONTDEMO_BINARY, "--headless", "--keys", "1.5:tap:space"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ChildResult run = c.shared_streams
                                ? RunChild(argv, Stream::File(dir + "/both.txt"), Stream::File(dir + "/both.txt"))
                                : RunChild(argv, Stream::Captured(), Stream::Captured());
    // With shared streams the program's words are in both.txt and not in run.err, so a failure
    // prints both.
    EXPECT_EQ(run.exit_status, 0) << run.err << ReadFileBytes(dir + "/both.txt");
  }
}

// A window run's capture folder (given, or the default "capture" in the working folder) is
// one of its outputs: it may not be the --frames folder or lie in it, and nothing named may
// lie in it. The check comes before the window, so it holds without a display (status 3
// once it passed). A headless run has no capture folder.
struct CaptureClash {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for the test's folder
  bool headless;
  // 2 means refused; 3 means that the check was passed and opening the window then failed; 0 means
  // that a headless run went through to its end.
  int status;
  std::vector<std::string> named;  // what the one line names ("@" as above); none for status 3 or 0
};

void PrintTo(const CaptureClash& c, std::ostream* out) { *out << c.name; }

// Replaces each "@" with the folder: with /tmp/x, "@/fr" becomes "/tmp/x/fr". The search goes on
// after the inserted text, so an "@" in the folder's own name is not replaced again, which would
// never end.
std::string InDir(std::string text, const std::string& dir) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size())) {
    text.replace(at, 1, dir);
  }
  return text;
}

class CaptureFolderClashTest : public testing::TestWithParam<CaptureClash> {};

TEST_P(CaptureFolderClashTest, IsRefusedInAWindowRunOnly) {
  const CaptureClash& c = GetParam();
  const std::string dir = MakeTempDir(std::string("capture-clash-") + c.name);
  // Every case gets the same folder, link and font, whether it uses them or not, so a single list
  // of what must be left serves them all.
  fs::create_directory(dir + "/real");
  fs::create_symlink("real", dir + "/link");
  WriteFont(dir + "/real/font.bin");
  // env -C changes into the test's folder before it starts the program. Relative names and the
  // default "capture" then resolve there and not in the folder the tests were started from.
  std::vector<std::string> argv = {"/usr/bin/env", "-C", dir, FONTDEMO_BINARY, "--keys", "0.5:tap:space"};
  if (c.headless) argv.push_back("--headless");
  for (const std::string& argument : c.arguments) argv.push_back(InDir(argument, dir));
  // Leaving out the display variables makes opening a window fail in the same way everywhere,
  // which gives the accepted window runs their status 3.
  const ProcessResult run = RunProcess(argv, 60, {"PATH=/usr/bin:/bin", "HOME=/tmp"});
  EXPECT_EQ(run.exit_status, c.status) << run.err;
  // Just the refused cases promise a single line and an untouched folder; a run that is accepted
  // may write its outputs.
  if (c.status == 2) {
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const std::string& named : c.named) EXPECT_NE(run.err.find(InDir(named, dir)), std::string::npos) << run.err;
    std::set<std::string> left;
    // The iterator does not descend through symbolic links, so the font is met under "real" and
    // not again under "link".
    for (const auto& entry : fs::recursive_directory_iterator(dir)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"real", "link", "font.bin"})) << "nothing is written before the check";
  }
}

// Many cases set a relative name against an absolute or linked one, such as "c/sub/r.gif" against
// "@/c", so both sides must be resolved before they are compared. The message still quotes each
// name as it was typed, dots included, which is why the expected text keeps "./fr/../fr/shots".
INSTANTIATE_TEST_SUITE_P(
    CaptureFolder, CaptureFolderClashTest,
    testing::Values(
        CaptureClash{"given_is_the_frames_folder",
                     {"--frames", "fr", "--capture-dir", "fr"},
                     false,
                     2,
                     {"--capture-dir \"fr\" lies inside --frames \"fr\""}},
        CaptureClash{"given_inside_frames_by_dots",
                     {"--frames", "@/fr", "--capture-dir", "./fr/../fr/shots"},
                     false,
                     2,
                     {"--capture-dir \"./fr/../fr/shots\"", "--frames \"@/fr\""}},
        CaptureClash{"default_is_the_frames_folder",
                     {"--frames", "capture"},
                     false,
                     2,
                     {"the default capture folder \"capture\" lies inside --frames \"capture\"", "give --capture-dir"}},
        CaptureClash{
            "trace_inside_the_default",
            {"--trace", "capture/t.txt"},
            false,
            2,
            {"--trace \"capture/t.txt\" lies inside the default capture folder \"capture\"", "give --capture-dir"}},
        CaptureClash{"screenshot_inside_by_a_link",
                     {"--capture-dir", "real", "--screenshot", "1:link/s.png"},
                     false,
                     2,
                     {"--screenshot \"link/s.png\" lies inside --capture-dir \"real\""}},
        CaptureClash{"record_below_it",
                     {"--capture-dir", "@/c", "--record", "c/sub/r.gif"},
                     false,
                     2,
                     {"--record \"c/sub/r.gif\" lies inside --capture-dir \"@/c\""}},
        CaptureClash{"frames_inside_it",
                     {"--capture-dir", "c", "--frames", "c/fr"},
                     false,
                     2,
                     {"--frames \"c/fr\" lies inside --capture-dir \"c\""}},
        CaptureClash{"trace_is_the_folder",
                     {"--capture-dir", "real", "--trace", "link"},
                     false,
                     2,
                     {"--trace \"link\" and --capture-dir \"real\" name the same file"}},
        // Beside it, names only alike, and the ROM font (an input) inside it: the window comes next.
        CaptureClash{
            "beside_it",
            {"--frames", "capture2", "--trace", "capture.txt", "--capture-dir", "real", "--rom-font", "link/font.bin"},
            false,
            3,
            {}},
        CaptureClash{"headless_has_none", {"--frames", "capture", "--trace", "capture/../t.txt"}, true, 0, {}}),
    [](const testing::TestParamInfo<CaptureClash>& info) { return std::string(info.param.name); });

}  // namespace
