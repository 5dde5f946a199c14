// OutputFile on its own: the temporary is a fresh unguessable name beside the target, a new
// file gets the permissions any new file gets, and every refusal or failure names the file
// and gives the system's reason, leaving nothing behind.
#include "host/files_and_signals/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

// Runs OutputFile against real folders and devices and checks both its error line and what is left
// on disk. A file goes through Open and Write and ends in Commit, which puts the temporary in the
// target's place, or in Discard, which drops it. Two tables list awkward targets, and each case is
// put to Open and to the static CheckWritable, which must agree. Tests that hand files to other
// users run only as root, while the cases that rest on permission checks are skipped for root.
std::string Reason(int error_number) { return std::strerror(error_number); }

TEST(OutputFile, EachTemporaryIsAFreshNameInTheTargetsFolderUntilTheCommit) {
  const std::string dir = MakeTempDir("output-temporary");
  // Both are open on the same target at once, so a fixed temporary name would make them collide.
  OutputFile first, second;
  ASSERT_TRUE(first.Open(dir + "/out.txt")) << first.error();
  ASSERT_TRUE(second.Open(dir + "/out.txt")) << second.error();
  const std::set<std::string> names = FileNamesIn(dir);
  ASSERT_EQ(names.size(), 2u) << "two temporaries, no target yet";
  for (const std::string& name : names) {
    EXPECT_EQ(name.rfind(".out.txt.", 0), 0u) << name;
    // Leaves room for at least twelve characters between the prefix and a .partial ending: 9 + 12
    // + 8 = 29. Only the length is checked here, not the ending itself.
    EXPECT_GE(name.size(), std::string(".out.txt.").size() + 12 + std::string(".partial").size()) << name;
  }
  ASSERT_TRUE(first.Write("first\n") && first.Commit()) << first.error();
  // The later commit wins whole: it replaces the file that the first one made.
  ASSERT_TRUE(second.Write("second\n") && second.Commit()) << second.error();
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"out.txt"});
  EXPECT_EQ(ReadFileBytes(dir + "/out.txt"), "second\n");
}

TEST(OutputFile, ANewFileGetsTheUmasksPermissionsAndAnOldOneKeepsItsOwn) {
  const std::string dir = MakeTempDir("output-mode");
  // With this umask a file asked for as 0666 gets 0666 & ~027 = 0640, which is the owner's read
  // and write and the group's read expected below.
  const mode_t saved = umask(027);
  OutputFile created;
  const bool opened = created.Open(dir + "/new.txt") && created.Commit();
  std::ofstream(dir + "/old.txt") << "old";
  // 0600 differs from the 0640 that the umask would give, so a replacement that took a new file's
  // permissions would show.
  fs::permissions(dir + "/old.txt", fs::perms::owner_read | fs::perms::owner_write);
  OutputFile replaced;
  const bool reopened = replaced.Open(dir + "/old.txt") && replaced.Write("new") && replaced.Commit();
  // The umask belongs to the whole process. It is put back before the first ASSERT, which could
  // leave the test early, and that is why the results are kept in opened and reopened until then.
  umask(saved);
  ASSERT_TRUE(opened) << created.error();
  ASSERT_TRUE(reopened) << replaced.error();
  EXPECT_EQ(fs::status(dir + "/new.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(dir + "/old.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFileBytes(dir + "/old.txt"), "new");
}

TEST(OutputFile, DiscardLeavesTheTargetAsItWas) {
  const std::string dir = MakeTempDir("output-discard");
  std::ofstream(dir + "/keep.txt") << "before";
  OutputFile file;
  // Flush pushes the new text out of the buffer, so the discard is tried with data already written
  // and not just held in memory.
  ASSERT_TRUE(file.Open(dir + "/keep.txt") && file.Write("after") && file.Flush()) << file.error();
  file.Discard();
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(ReadFileBytes(dir + "/keep.txt"), "before");
}

// One target that must be refused. prepare builds the obstacle in the test's folder, and the error
// line must end in the system's wording for reason, or in text when reason is 0.
struct Refusal {
  const char* name;
  const char* path;                         // under the test's folder
  void (*prepare)(const std::string& dir);  // what is there before
  int reason;                               // the errno value named, 0 for the text below
  const char* text;
  bool needs_permissions;  // root passes permission checks
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

// A path that ends in a slash counts as a folder even when nothing is there, hence EISDIR for
// trailing_slash. The link in link_loop points to its own name, so following it never ends.
const Refusal kRefusals[] = {
    {"missing_folder", "missing/out.txt", [](const std::string&) {}, ENOENT, "", false},
    {"a_folder", "folder", [](const std::string& d) { fs::create_directory(d + "/folder"); }, EISDIR, "", false},
    {"trailing_slash", "out/", [](const std::string&) {}, EISDIR, "", false},
    {"link_loop", "loop", [](const std::string& d) { fs::create_symlink("loop", d + "/loop"); }, ELOOP, "", false},
    {"folder_is_a_file", "file/out.txt", [](const std::string& d) { std::ofstream(d + "/file") << "x"; }, ENOTDIR, "",
     false},
    {"read_only_file", "locked.txt",
     [](const std::string& d) {
       std::ofstream(d + "/locked.txt") << "x";
       // A rename needs write permission on the folder only and would replace this file without
       // complaint, so the refusal has to come from a look at the file itself.
       fs::permissions(d + "/locked.txt", fs::perms::owner_read);
     },
     EACCES, "", true},
    {"hard_linked_file", "linked.txt",
     [](const std::string& d) {
       std::ofstream(d + "/linked.txt") << "x";
       // Both names now lead to one file. A rename onto linked.txt would leave other-name.txt with
       // the old content.
       fs::create_hard_link(d + "/linked.txt", d + "/other-name.txt");
     },
     0, "it has 2 names (hard links), which a new file in its place would part, so it is not replaced", false},
    {"read_only_folder", "shut/out.txt",
     [](const std::string& d) {
       fs::create_directory(d + "/shut");
       // Listing and entering the folder stay allowed; only the right to create a name in it is
       // missing.
       fs::permissions(d + "/shut", fs::perms::owner_read | fs::perms::owner_exec);
     },
     EACCES, "", true},
};

class OutputRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(OutputRefusalTest, NamesTheFileAndTheReasonAndCreatesNothing) {
  const Refusal& c = GetParam();
  const std::string dir = MakeTempDir(std::string("output-refusal-") + c.name);
  c.prepare(dir);
  if (c.needs_permissions && geteuid() == 0) GTEST_SKIP() << kRootIgnoresPermissions;
  // Taken after prepare, so that the obstacle itself counts as already there.
  const std::set<std::string> before = FileNamesIn(dir);
  const std::string path = dir + "/" + c.path;
  OutputFile file;
  EXPECT_FALSE(file.Open(path));
  EXPECT_EQ(file.error(), "cannot write \"" + path + "\": " + (c.reason != 0 ? Reason(c.reason) : c.text));
  std::string error;
  EXPECT_FALSE(OutputFile::CheckWritable(path, error));
  EXPECT_EQ(error, file.error());
  EXPECT_EQ(FileNamesIn(dir), before);
}

// The case names become part of the test names, where googletest accepts only letters, digits and
// underscores and wants no duplicates.
INSTANTIATE_TEST_SUITE_P(Targets, OutputRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Other users are faked by giving files to uids nobody has, which needs root.
constexpr uid_t kSomeUser = 64101;
constexpr uid_t kAnotherUser = 64102;
constexpr gid_t kSomeGroup = 64103;

// Replacing a file keeps its owner and group, as far as the user may set them.
TEST(OutputFile, AReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  const std::string dir = MakeTempDir("output-owner");
  const std::string path = dir + "/theirs.txt";
  std::ofstream(path) << "theirs";
  ASSERT_EQ(chown(path.c_str(), kSomeUser, kSomeGroup), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  OutputFile file;
  ASSERT_TRUE(file.Open(path) && file.Write("new") && file.Commit()) << file.error();
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, kSomeUser) << "the owner could no longer read a 0600 file";
  EXPECT_EQ(status.st_gid, kSomeGroup);
  // The mask 07777 takes in the setuid, setgid and sticky bits too, so none of them may have been
  // added.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFileBytes(path), "new");
}

// A link in a sticky folder anyone may write to is followed only as the kernel's
// protected-symlink rule follows one: when it belongs to the follower or to the folder's owner.
struct StickyLinkCase {
  const char* name;
  mode_t folder_mode;
  uid_t folder_owner;  // 0: the test's own user (root)
  uid_t link_owner;
  bool followed;
};

void PrintTo(const StickyLinkCase& c, std::ostream* out) { *out << c.name; }

// The rule applies only where the folder is both sticky and writable by others. 0777 lacks the
// sticky bit and 01755 the write bit, so another user's link is followed in both. In
// planted_in_another_users_folder the link's owner, 64102, is neither the follower, 0, nor the
// folder's owner, 64101, so it is refused.
const StickyLinkCase kStickyLinks[] = {
    {"own_link", 01777, 0, 0, true},
    {"folder_owners_link", 01777, kSomeUser, kSomeUser, true},
    {"planted_by_another_user", 01777, 0, kSomeUser, false},
    {"planted_in_another_users_folder", 01777, kSomeUser, kAnotherUser, false},
    {"folder_not_sticky", 0777, 0, kSomeUser, true},
    {"sticky_folder_only_its_owner_writes", 01755, 0, kSomeUser, true},
};

class StickyLinkTest : public testing::TestWithParam<StickyLinkCase> {};

TEST_P(StickyLinkTest, IsFollowedOnlyWhereTheKernelsRuleWould) {
  const StickyLinkCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "links of other users need root to make";
  const std::string dir = MakeTempDir(std::string("output-sticky-") + c.name);
  const std::string shared = dir + "/shared", victim = dir + "/victim.txt", link = shared + "/run.txt";
  fs::create_directory(shared);
  // Set by chmod because the umask cuts the mode that a new folder gets.
  ASSERT_EQ(chmod(shared.c_str(), c.folder_mode), 0);
  ASSERT_EQ(chown(shared.c_str(), c.folder_owner, 0), 0);
  std::ofstream(victim) << "notes";
  fs::create_symlink(victim, link);
  // lchown changes the link itself. chown would follow it and give away victim.txt, leaving the
  // link with root.
  ASSERT_EQ(lchown(link.c_str(), c.link_owner, 0), 0);
  OutputFile file;
  const bool opened = file.Open(link) && file.Write("trace") && file.Commit();
  std::string error;
  // The link is still in place after a commit, so the same question can be put to CheckWritable
  // afterwards.
  EXPECT_EQ(OutputFile::CheckWritable(link, error), c.followed) << error;
  EXPECT_EQ(opened, c.followed) << file.error();
  // is_symlink does not follow the link: a commit must replace the file it leads to, not the link.
  EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
  if (c.followed) {
    EXPECT_EQ(ReadFileBytes(victim), "trace");
  } else {
    EXPECT_EQ(ReadFileBytes(victim), "notes");
    EXPECT_EQ(file.error(), "cannot write \"" + link +
                                "\": it leads through a link that another user made in a folder anyone may write to "
                                "(with the sticky bit), so it is not followed");
    EXPECT_EQ(FileNamesIn(shared), std::set<std::string>{"run.txt"});
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, StickyLinkTest, testing::ValuesIn(kStickyLinks),
                         [](const testing::TestParamInfo<StickyLinkCase>& info) {
                           return std::string(info.param.name);
                         });

// The rename onto the target fails (a folder took its place meanwhile): the line says why,
// and the temporary goes.
TEST(OutputFile, AFailedRenameGivesTheReasonAndRemovesTheTemporary) {
  const std::string dir = MakeTempDir("output-rename");
  const std::string path = dir + "/out.txt";
  OutputFile file;
  ASSERT_TRUE(file.Open(path) && file.Write("data")) << file.error();
  // Made after Open, which refuses a folder. It turns out.txt into a folder with something in it,
  // which a file cannot be renamed onto.
  fs::create_directories(path + "/inside");
  EXPECT_FALSE(file.Commit());
  // The message is split at the quote that closes the path. The separator is three characters
  // long, so the reason starts 3 after it, and the + 1 below keeps the quote with the first part.
  const std::string reason = file.error().substr(file.error().find("\": ") + 3);
  EXPECT_EQ(file.error().substr(0, file.error().find("\": ") + 1), "cannot write \"" + path + "\"");
  // Systems differ in the error they give for such a rename, so each of the three is accepted.
  EXPECT_TRUE(reason == Reason(EISDIR) || reason == Reason(ENOTEMPTY) || reason == Reason(EEXIST)) << reason;
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"out.txt"});
}

TEST(OutputFile, AFullDeviceFailsAtTheWriteThatFillsIt) {
  OutputFile file;
  // This Linux device opens like any file, but a write to it fails with ENOSPC.
  ASSERT_TRUE(file.Open("/dev/full")) << file.error();
  EXPECT_TRUE(file.is_sink());
  // Succeeds because the few bytes only reach the buffer; the device first sees them at the Flush.
  EXPECT_TRUE(file.Write("buffered"));
  EXPECT_FALSE(file.Flush());
  EXPECT_EQ(file.error(), "cannot write \"/dev/full\": " + Reason(ENOSPC));
  EXPECT_FALSE(file.Write("more")) << "nothing more after the first failure";
  // Commit fails as well, so a caller that checks only the commit still learns of the loss.
  EXPECT_FALSE(file.Commit());
}

}  // namespace
