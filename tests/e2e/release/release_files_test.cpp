// The release files of scripts/release.sh. Made twice, from two clones of the checkout's HEAD
// in folders of their own, they are the same bytes; the DOS zip keeps the scene's form; the
// Debian package passes lintian, installs its programs as vkr-... with valid desktop entries,
// icons and manual pages, and its intro runs as the release build's does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

// Each shell command of these tests runs through bash in this fixed environment, so the caller's
// locale, time zone and PATH can't change a result. The suite's static set-up clones the checkout
// twice, runs both release scripts side by side, works out the expected version and unpacks the
// package. The fixture's tests then share those results through static strings. SetUp() stands
// before each of them and decides from the strings whether the test runs, fails or is skipped. The
// test of refused folders stands outside the fixture and works in a folder of its own.
const std::vector<std::string> kEnvironment = {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                                               "HOME=/root", "LC_ALL=C.UTF-8", "TZ=UTC"};

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined. SetUp() turns the empty string into a failure.
std::string SourceDir() {
  const char* dir = std::getenv("VKR_SOURCE_DIR");
  return dir != nullptr ? dir : "";
}

// A shell command's result, with a few minutes for the builds.
ProcessResult Shell(const std::string& command, int timeout_seconds = 120) {
  return RunProcess({"/bin/bash", "-c", command}, timeout_seconds, kEnvironment);
}

// Inside single quotes bash expands nothing, so spaces and dollar signs in a path stay as they
// are. The text itself must hold no single quote, since that would end the quoting.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Commands end their output with a line end, which would break comparisons and joined names. Only
// the tail is cut: "abc\r\n" becomes "abc", while inner line ends and blanks stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// `end` closes a line rather than separating two: "a\nb\n" gives "a" and "b" with no empty third
// line, and a last piece without `end` is still kept. Empty text gives no lines. `end` must not be
// empty, or `start` would never move on and the loop would not finish.
std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t stop = text.find(end, start);
    if (stop == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    start = stop + end.size();
  }
  return lines;
}

// The version release.sh must give this commit: project(VERSION), and unless HEAD carries the
// tag vVERSION, ~git<commits since the tag, or all of them>.<commit in 8 digits>.
std::string ExpectedVersion(const std::string& clone) {
  const std::string lists = ReadFileBytes(clone + "/CMakeLists.txt");
  std::smatch match;
  // The empty result for a CMakeLists.txt without a version is caught by SetUp(), which refuses an
  // empty version_.
  if (!std::regex_search(lists, match, std::regex(R"(project\(\w+ VERSION ([0-9.]+))"))) return "";
  const std::string version = match[1];
  const std::string git = "git -C " + Quoted(clone) + " ";
  // The ^{commit} suffix resolves an annotated tag to the commit it points at; without it the tag
  // object's own hash would be compared with HEAD and never match. For a missing tag, -q --verify
  // prints nothing, so `tagged` stays empty.
  const std::string tagged = Trimmed(Shell(git + "rev-parse -q --verify refs/tags/v" + version + "^{commit}").out);
  const std::string head = Trimmed(Shell(git + "rev-parse HEAD").out);
  if (!tagged.empty() && tagged == head) return version;
  // With version 1.2 and tag v1.2 three commits behind HEAD, the range v1.2..HEAD counts 3 and the
  // result starts with 1.2~git3. Without the tag, the range HEAD counts the whole history.
  const std::string range = tagged.empty() ? "HEAD" : "v" + version + "..HEAD";
  return version + "~git" + Trimmed(Shell(git + "rev-list --count " + range).out) + "." +
         Trimmed(Shell(git + "rev-parse --short=8 HEAD").out);
}

class ReleaseFiles : public ::testing::Test {
 protected:
  // Two clones, at different depths, each running its own release.sh at the same time.
  static void SetUpTestSuite() {
    // All six strings are allocated before the early return below, because SetUp() dereferences
    // them even when nothing was released. An out_ that is still empty is its sign to skip.
    root_ = new std::string(MakeTempDir("release"));
    setup_error_ = new std::string;
    out_ = new std::string;
    other_out_ = new std::string;
    version_ = new std::string;
    package_ = new std::string;
    // A copy without its history (git archive) has no HEAD to release.
    if (Shell("git -C " + Quoted(SourceDir()) + " rev-parse --verify -q HEAD").exit_status != 0) return;
    // The two paths differ in length and depth, so a build path that found its way into a release
    // file would show up as a difference in bytes.
    const std::string first = *root_ + "/a", second = *root_ + "/second/folder";
    const std::string source = SourceDir();
    // `wait` without arguments returns 0 whatever the background jobs did, so this exit status
    // tells of the cloning and not of the releases. Each release's success is read from its own
    // status file below, where anything but 0 counts as a failure. The 1200 seconds cover both
    // builds together.
    const ProcessResult made = Shell(
        "set -e; for clone in " + Quoted(first) + " " + Quoted(second) + "; do mkdir -p \"$clone\"; " +
            "git clone -q --no-hardlinks " + Quoted(source) + " \"$clone/vkr\"; done; " + "for clone in " +
            Quoted(first) + " " + Quoted(second) + "; do " +
            "(\"$clone/vkr/scripts/release.sh\" \"$clone/out\" >\"$clone/log\" 2>&1; echo $? >\"$clone/status\") & " +
            "done; wait",
        1200);
    for (const std::string& clone : {first, second}) {
      if (made.exit_status != 0) *setup_error_ += "cloning failed: " + made.err;
      if (Trimmed(ReadFileBytes(clone + "/status")) != "0") {
        *setup_error_ += "release.sh in " + clone + " failed:\n" + ReadFileBytes(clone + "/log");
      }
    }
    *out_ = first + "/out";
    *other_out_ = second + "/out";
    *version_ = ExpectedVersion(first + "/vkr");
    *package_ = *root_ + "/package";
    // DebName() reads version_, so this has to come after ExpectedVersion(). With -x, dpkg-deb
    // only unpacks the files: no maintainer script runs and nothing is registered as installed,
    // and the tests can start the programs from below package_.
    Shell("mkdir -p " + Quoted(*package_) + " && dpkg-deb -x " + Quoted(*out_ + "/" + DebName()) + " " +
          Quoted(*package_));
  }

  // A fatal failure or a skip here keeps the test body from running. The variable is checked
  // first, so that a missing VKR_SOURCE_DIR fails instead of passing as a checkout without git.
  // The set-up error is looked at only after the skip, and is reported again for each test.
  void SetUp() override {
    ASSERT_FALSE(SourceDir().empty()) << "VKR_SOURCE_DIR names no checkout";
    if (out_->empty()) GTEST_SKIP() << "release files skipped: " << SourceDir() << " is not a git checkout";
    ASSERT_EQ(*setup_error_, "");
    ASSERT_NE(*version_, "");
  }

  static std::string DebName() { return "vkr_" + *version_ + "_amd64.deb"; }
  static std::string ZipName() { return "vkr-" + *version_ + "-dos.zip"; }

  // googletest makes a new fixture object for each test, so results that took minutes to build
  // have to live in statics to be shared.
  static std::string* root_;
  static std::string* setup_error_;
  static std::string* out_;
  static std::string* other_out_;
  static std::string* version_;
  static std::string* package_;
};

std::string* ReleaseFiles::root_ = nullptr;
std::string* ReleaseFiles::setup_error_ = nullptr;
std::string* ReleaseFiles::out_ = nullptr;
std::string* ReleaseFiles::other_out_ = nullptr;
std::string* ReleaseFiles::version_ = nullptr;
std::string* ReleaseFiles::package_ = nullptr;

TEST_F(ReleaseFiles, AreTheSameBytesFromTwoClonesInOtherFoldersAndMatchTheirSums) {
  const std::set<std::string> names = {"SHA256SUMS", "fontdemo-standalone.html", "intro-standalone.html", ZipName(),
                                       DebName()};
  EXPECT_EQ(FileNamesIn(*out_), names);
  EXPECT_EQ(FileNamesIn(*other_out_), names);
  for (const std::string& name : names) {
    const std::string bytes = ReadFileBytes(*out_ + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    // The comparison is made outside the macro, as EXPECT_EQ would print both files in full when
    // they differ.
    EXPECT_TRUE(bytes == ReadFileBytes(*other_out_ + "/" + name)) << name << " differs between the two clones";
  }
  const ProcessResult check = Shell("cd " + Quoted(*out_) + " && sha256sum -c SHA256SUMS");
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  std::set<std::string> summed;
  for (const std::string& line : Lines(ReadFileBytes(*out_ + "/SHA256SUMS"), "\n")) {
    // A line of SHA256SUMS is 64 hex digits, two separator characters and the name, which
    // therefore starts at 66. The names are collected because sha256sum -c checks only what is
    // listed and would accept a list that leaves a file out.
    if (line.size() > 66) summed.insert(line.substr(66));
  }
  std::set<std::string> others = names;
  others.erase("SHA256SUMS");
  EXPECT_EQ(summed, others);
  // Every file shows the one version, the pages in their head.
  for (const char* page : {"intro-standalone.html", "fontdemo-standalone.html"}) {
    EXPECT_NE(ReadFileBytes(*out_ + "/" + page).find("<meta name=\"generator\" content=\"VKR " + *version_ + "\">"),
              std::string::npos)
        << page;
  }
}

TEST_F(ReleaseFiles, DosZipHoldsUpperCaseShortNamesAndTextsForADosScreen) {
  const std::string zip = Quoted(*out_ + "/" + ZipName());
  EXPECT_EQ(Shell("unzip -Z1 " + zip).out, "FILE_ID.DIZ\nFONTDEMO.EXE\nINTRO.EXE\nREADME.TXT\n");
  const std::regex short_name("[A-Z0-9_]{1,8}(\\.[A-Z0-9_]{1,3})?");
  // Entries dated at the last commit (DOS time counts in 2 s, and zip rounds up), all with the
  // same attributes.
  const std::string commit_time = Trimmed(Shell("date -u -d @$(( ($(git -C " + Quoted(*root_ + "/a/vkr") +
                                                " log -1 --format=%ct) + 1) / 2 * 2 )) +%Y%m%d.%H%M%S")
                                              .out);
  // The grep keeps the lines of regular files and drops the heading and the totals that unzip
  // prints around them.
  const std::vector<std::string> entries = Lines(Shell("unzip -Z -T " + zip + " | grep '^-'").out, "\n");
  ASSERT_EQ(entries.size(), 4u);
  for (const std::string& entry : entries) {
    std::smatch field;
    // The three groups are the attributes, the date and the name. The match must cover the whole
    // line and the name may hold no blank, so an entry name with a space fails here.
    ASSERT_TRUE(std::regex_match(entry, field, std::regex(R"((\S+)\s+\S+\s+unx\s+\d+\s+\S+\s+\S+\s+(\S+)\s+(\S+))")))
        << entry;
    EXPECT_EQ(field[1], "-rw-r--r--") << entry;
    // The commit time was rounded up to an even second: 1001 becomes (1001 + 1) / 2 * 2 = 1002,
    // while 1000 gives 1001 / 2 * 2 = 1000 in whole numbers. Both date texts have the form
    // yyyymmdd.hhmmss.
    EXPECT_EQ(field[2], commit_time) << entry;
    EXPECT_TRUE(std::regex_match(field[3].str(), short_name)) << entry;
  }
  for (const char* program : {"INTRO.EXE", "FONTDEMO.EXE"}) {
    // MZ is the signature at the start of a DOS executable.
    EXPECT_EQ(Shell("unzip -p " + zip + " " + program + " | head -c 2").out, "MZ") << program;
  }
  struct TextRule {
    const char* name;
    size_t most_lines, most_columns;
  };
  for (const TextRule& rule : {TextRule{"FILE_ID.DIZ", 10, 45}, TextRule{"README.TXT", 1000, 80}}) {
    SCOPED_TRACE(rule.name);
    const std::string text = Shell("unzip -p " + zip + " " + rule.name).out;
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Splitting at CR LF leaves a lone LF inside its piece, where the search in the loop below
    // finds it.
    const std::vector<std::string> lines = Lines(text, "\r\n");
    EXPECT_LE(lines.size(), rule.most_lines);
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), rule.most_columns) << line;  // one byte a column in code page 437
      EXPECT_EQ(line.find('\n'), std::string::npos) << "a line end without CR: " << line;
    }
    // Read back from code page 437, the texts are the templates with the version.
    std::string expected = ReadFileBytes(SourceDir() + "/packaging/dos/" + rule.name);
    expected = std::regex_replace(expected, std::regex("@VERSION@"), *version_);
    // The tr removes the CRs, so the text can be compared with a template that has plain line
    // ends.
    EXPECT_EQ(Shell("unzip -p " + zip + " " + rule.name + " | iconv -f CP437 -t UTF-8 | tr -d '\\r'").out, expected);
  }
}

TEST_F(ReleaseFiles, DebianPackagePassesLintianWithValidEntriesIconsAndManualPages) {
  const ProcessResult lintian = Shell("lintian --fail-on error " + Quoted(*out_ + "/" + DebName()), 300);
  EXPECT_EQ(lintian.exit_status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;

  const std::string control = Shell("dpkg-deb -f " + Quoted(*out_ + "/" + DebName())).out;
  // The line ends on both sides pin the whole field: 1.2 can't pass for 1.2.1, nor can another
  // field whose name ends in "Version" match.
  EXPECT_NE(control.find("\nVersion: " + *version_ + "\n"), std::string::npos) << control;
  // The dot doesn't match a line end, so both libraries must stand in the one Depends line, libc6
  // with a minimum version and ahead of SDL.
  EXPECT_TRUE(std::regex_search(control, std::regex(R"(\nDepends: .*libc6 \(>= [^)]+\).*libsdl2-2\.0-0 )"))) << control;
  EXPECT_NE(control.find("\nRecommends: ffmpeg\n"), std::string::npos) << control;

  const std::string& root = *package_;
  EXPECT_EQ(FileNamesIn(root + "/usr/bin"), (std::set<std::string>{"vkr-fontdemo", "vkr-intro"}));
  EXPECT_EQ(Trimmed(Shell(Quoted(root + "/usr/bin/vkr-intro") + " --version").out), "intro " + *version_);
  for (const std::string program : {"vkr-intro", "vkr-fontdemo"}) {
    SCOPED_TRACE(program);
    const std::string entry = root + "/usr/share/applications/" + program + ".desktop";
    const ProcessResult valid = Shell("desktop-file-validate " + Quoted(entry));
    EXPECT_EQ(valid.exit_status, 0);
    EXPECT_EQ(valid.out + valid.err, "");
    EXPECT_NE(ReadFileBytes(entry).find("\nExec=/usr/libexec/vkr/vkr-desktop " + program + "\n"), std::string::npos);

    // The page renders without a warning and names every option that --help lists.
    const std::string page = root + "/usr/share/man/man6/" + program + ".6.gz";
    const ProcessResult shown = Shell("MANWIDTH=80 man --warnings -l " + Quoted(page));
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_EQ(shown.err, "");
    const std::string roff = Shell("zcat " + Quoted(page)).out;
    // rfind() with position 0 tests only the start of the page. A hyphen is written as \- in roff,
    // so the title looked for is VKR\-INTRO or VKR\-FONTDEMO.
    EXPECT_EQ(
        roff.rfind(
            ".TH " + std::regex_replace(program == "vkr-intro" ? "VKR-INTRO" : "VKR-FONTDEMO", std::regex("-"), "\\-") +
                " 6 ",
            0),
        0u)
        << roff.substr(0, 80);
    const std::string help = Shell(Quoted(root + "/usr/bin/" + program) + " --help").out;
    // Only an option that opens a line of the help counts; one mentioned later in a description is
    // passed over. The name ends at the first character that is no lower-case letter, digit or
    // hyphen.
    const std::regex option_line(R"(\n\s+(--[a-z0-9-]+))");
    int options = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option_line); it != std::sregex_iterator(); ++it) {
      // For --until this gives \-\-until, which the page must show in bold as the head of its own
      // .TP paragraph.
      const std::string roff_name = std::regex_replace((*it)[1].str(), std::regex("-"), "\\-");
      EXPECT_NE(roff.find(".TP\n\\fB" + roff_name + "\\fR"), std::string::npos) << (*it)[1].str();
      ++options;
    }
    // Without a lower bound, the loop would pass with nothing checked if the layout of the help no
    // longer fitted the pattern.
    EXPECT_GT(options, 10) << help;
    EXPECT_EQ(help.find("--manual-page"), std::string::npos) << "the build's own option is hidden";
  }
  // The title scene's icon in each size: a PNG of that many pixels across and down.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string size_name = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = ReadFileBytes(root + "/usr/share/icons/hicolor/" + size_name + "/apps/vkr.png");
    ASSERT_GE(png.size(), 24u) << size_name;
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // A PNG opens with an 8-byte signature and the 8-byte head of its IHDR chunk, so the width
    // stands at 16 and the height at 20, highest byte first; hence the 24 bytes required above.
    // The casts keep bytes from 0x80 up from turning negative. A width of 256 is stored as 0, 0,
    // 1, 0.
    const auto big_endian = [&png](size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(big_endian(16), size) << size_name;
    EXPECT_EQ(big_endian(20), size) << size_name;
  }
}

TEST_F(ReleaseFiles, PackagedIntroGivesTheReleaseBuildsTrace) {
  const std::string dir = *root_;
  // Both programs get the same key and the same limit, and only the trace path differs, so a
  // difference in the results comes from the programs themselves.
  const std::vector<std::string> options = {"--headless", "--keys", "12:down:esc", "--until", "30", "--trace"};
  std::vector<std::string> packaged = {*package_ + "/usr/bin/vkr-intro"}, built = {INTRO_BINARY};
  packaged.insert(packaged.end(), options.begin(), options.end());
  built.insert(built.end(), options.begin(), options.end());
  packaged.push_back(dir + "/packaged.trace");
  built.push_back(dir + "/built.trace");
  const ProcessResult from_package = RunProcess(packaged, 300);
  const ProcessResult from_build = RunProcess(built, 300);
  EXPECT_EQ(from_package.exit_status, 0) << from_package.err;
  EXPECT_EQ(from_package.exit_status, from_build.exit_status);
  EXPECT_EQ(from_package.out, from_build.out);
  const std::string trace = ReadFileBytes(dir + "/packaged.trace");
  // The lower bound keeps two empty or cut-off traces from passing as equal.
  EXPECT_GT(Lines(trace, "\n").size(), 800u);
  EXPECT_TRUE(trace == ReadFileBytes(dir + "/built.trace")) << "the traces differ";
}

// Refused before anything is built: one line, status 2 or 4, and the folder as it was.
TEST(ReleaseScript, RefusesAFolderItCannotFillWithOneLineAndLeavesNothing) {
  const std::string dir = MakeTempDir("release-refusals");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script runs.
  std::ofstream(dir + "/file") << "x";
  ASSERT_EQ(Shell("mkdir " + Quoted(dir + "/full") + " && touch " + Quoted(dir + "/full/old")).exit_status, 0);
  // Status 2 is expected for a target that exists but is no empty folder, and status 4 for one
  // that can't be made: below a plain file, below a missing parent, or in /proc.
  struct Case {
    std::string target;
    int status;
  };
  for (const Case& c : {Case{dir + "/full", 2}, Case{dir + "/file", 2}, Case{dir + "/file/under", 4},
                        Case{dir + "/missing/under", 4}, Case{"/proc/vkr-release", 4}}) {
    SCOPED_TRACE(c.target);
    const ProcessResult run = RunProcess({SourceDir() + "/scripts/release.sh", c.target}, 60, kEnvironment);
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    // The first line end must also be the last character, which means exactly one line. The check
    // for empty text has to come first: there, find() gives npos and size() - 1 wraps to the same
    // value, so the comparison would pass.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.rfind("release: ", 0), 0u) << run.err;
  }
  // The exact set also shows that the script did not create the missing parent folder.
  EXPECT_EQ(FileNamesIn(dir), (std::set<std::string>{"file", "full"}));
  EXPECT_EQ(FileNamesIn(dir + "/full"), (std::set<std::string>{"old"}));
  EXPECT_EQ(ReadFileBytes(dir + "/file"), "x");
}

}  // namespace
