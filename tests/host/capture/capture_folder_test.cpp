// Numbered capture names: the next number after every existing capture, exclusive create,
// and nothing overwritten or left behind.
#include "host/capture/capture_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <thread>

#include "harness/test_files.h"
#include "tests/support/run_process.h"

namespace {

namespace fs = std::filesystem;

// Exercises the numbering and reservation of capture files against real temporary folders, since
// the files on disk are what mark a number as taken. The tests fill a folder, reserve names
// through CaptureFolder or directly through ReserveCaptureNames, then compare the returned paths
// or number and the folder's full contents. Most of them reserve this pair of suffixes, where one
// number must be free for both files. Files written beforehand carry known text, so a reservation
// that opened one for writing would show as changed content.
const std::vector<std::string> kPair = {".png", "-4x3.png"};

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next step reads the folder. A file that cannot be opened is not reported here.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Existing {
  const char* name;
  std::vector<std::string> files;
  std::string first_new;  // the name the next capture gets
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Existing.
void PrintTo(const Existing& e, std::ostream* out) { *out << e.files.size() << " files before, next " << e.first_new; }

class CaptureNumberingTest : public testing::TestWithParam<Existing> {};

TEST_P(CaptureNumberingTest, ContinuesAfterTheExistingCaptures) {
  const std::string dir = MakeTempDir("capture-numbering");
  for (const std::string& name : GetParam().files) WriteText(dir + "/" + name, "old " + name);
  CaptureNames names;
  std::string error;
  ASSERT_TRUE(CaptureFolder(dir, "intro").Reserve(kPair, names, error)) << error;
  // This is an ASSERT because the lines below index both paths; an EXPECT would go on and read
  // past a shorter list.
  ASSERT_EQ(names.paths.size(), 2u);
  EXPECT_EQ(fs::path(names.paths[0]).filename().string(), GetParam().first_new + ".png");
  EXPECT_EQ(fs::path(names.paths[1]).filename().string(), GetParam().first_new + "-4x3.png");
  for (const std::string& name : GetParam().files) EXPECT_EQ(ReadFileBytes(dir + "/" + name), "old " + name);
}

// In the gap case the numbers present are 2 and 10, so the next is 10 + 1 = 11 although 1 and 3 to
// 9 are free. Four digits are a least width and not a limit: 9999 is followed by 10000. The case
// names become part of the test names, so they keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, CaptureNumberingTest,
    testing::Values(Existing{"empty", {}, "intro-0001"}, Existing{"one", {"intro-0007.png"}, "intro-0008"},
                    // Half a pair still holds its number; the highest counts, not the first gap.
                    Existing{"half_pair", {"intro-0003-4x3.png"}, "intro-0004"},
                    Existing{"gap", {"intro-0002.png", "intro-0010.png", "intro-0010-4x3.png"}, "intro-0011"},
                    Existing{"five_digits_next", {"intro-9999.png"}, "intro-10000"},
                    Existing{"five_digits", {"intro-12345.png"}, "intro-12346"},
                    // Not captures of this kind: other programs, other suffixes, other names.
                    Existing{"others_only",
                             {"fontdemo-0009.png", "intro-0009.gif", "intro-x.png", "intro-.png",
                              "intro-0005.png.partial", "intro-0006-4x3.png.txt", "xintro-0007.png"},
                             "intro-0001"}),
    [](const testing::TestParamInfo<Existing>& info) { return std::string(info.param.name); });

TEST(CaptureFolder, EachReservationTakesTheNextNumberAndCreatesItsFiles) {
  // Neither "new" nor "capture" exists yet, so the first Reserve has to create both levels.
  const std::string dir = MakeTempDir("capture-sequence") + "/new/capture";
  CaptureFolder folder(dir, "intro");
  std::string error;
  for (const char* expected : {"intro-0001", "intro-0002", "intro-0003"}) {
    CaptureNames names;
    ASSERT_TRUE(folder.Reserve(kPair, names, error)) << error;
    EXPECT_EQ(names.paths[0], dir + "/" + expected + ".png");
    EXPECT_TRUE(fs::is_regular_file(names.paths[0]));
    EXPECT_TRUE(fs::is_regular_file(names.paths[1]));
  }
  CaptureNames gif;
  // The same object has just given out number 3 for the pair, so this also shows that its count
  // for one set of suffixes does not carry over to another.
  ASSERT_TRUE(folder.Reserve({".gif"}, gif, error)) << error;
  EXPECT_EQ(gif.paths, std::vector<std::string>{dir + "/intro-0001.gif"}) << "each kind counts on its own";
}

// A name taken after the folder was read (by another run) is skipped, not opened; the half
// of a pair created for the skipped number is removed again.
TEST(ReserveCaptureNames, SkipsNamesThatExistWithoutTouchingThem) {
  const std::string dir = MakeTempDir("capture-exclusive");
  WriteText(dir + "/intro-0001.png", "first");
  WriteText(dir + "/intro-0002-4x3.png", "second");
  CaptureNames names;
  std::string error;
  // Starting at 1, the number 1 fails on its .png. For 2 the .png is free but the -4x3.png is
  // taken, so the number is given up, and 3 is the first free for both. The folder listing below
  // has no intro-0002.png, which shows that nothing of the failed attempt stays.
  ASSERT_TRUE(ReserveCaptureNames(dir, "intro", kPair, 1, names, error)) << error;
  EXPECT_EQ(names.number, 3);
  EXPECT_EQ(ReadFileBytes(dir + "/intro-0001.png"), "first");
  EXPECT_EQ(ReadFileBytes(dir + "/intro-0002-4x3.png"), "second");
  EXPECT_EQ(FileNamesIn(dir),
            (std::set<std::string>{"intro-0001.png", "intro-0002-4x3.png", "intro-0003.png", "intro-0003-4x3.png"}));
}

TEST(CaptureFolder, RunsReservingAtOnceNeverShareANumber) {
  const std::string dir = MakeTempDir("capture-concurrent");
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  // Sized before the threads start, so each thread appends only to its own inner list and no lock
  // is needed. The lists are read only after the joins.
  std::vector<std::vector<int>> numbers(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      CaptureFolder folder(dir, "intro");  // as another process would have its own
      for (int i = 0; i < kEach; ++i) {
        CaptureNames names;
        std::string error;
        // A failed reservation is not reported in the thread; it leaves the list shorter than
        // kEach, which the size check after the joins catches.
        if (folder.Reserve(kPair, names, error)) numbers[t].push_back(names.number);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<int> all;
  for (const std::vector<int>& list : numbers) {
    EXPECT_EQ(list.size(), static_cast<size_t>(kEach));
    all.insert(list.begin(), list.end());
  }
  // The set drops duplicates, so 8 * 25 = 200 distinct numbers means that no two reservations
  // shared one. The 400 files checked next are two for each number.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(FileNamesIn(dir).size(), static_cast<size_t>(2 * kThreads * kEach));
}

TEST(CaptureFolder, AFolderThatCannotBeMadeFailsWithTheReasonAndLeavesNothing) {
  const std::string dir = MakeTempDir("capture-unwritable");
  WriteText(dir + "/file", "not a folder");
  // The first path is itself a file and the second would need a folder inside that file. Both
  // begin with dir + "/file", so the same search in the error text serves both.
  for (const std::string& folder_path : {dir + "/file", dir + "/file/capture"}) {
    SCOPED_TRACE(folder_path);
    CaptureNames names;
    std::string error;
    EXPECT_FALSE(CaptureFolder(folder_path, "intro").Reserve(kPair, names, error));
    EXPECT_NE(error.find(dir + "/file"), std::string::npos) << error;
    EXPECT_TRUE(names.paths.empty());
  }
  EXPECT_EQ(FileNamesIn(dir), std::set<std::string>{"file"});
  EXPECT_EQ(ReadFileBytes(dir + "/file"), "not a folder");
}

TEST(ReserveCaptureNames, ReleaseRemovesTheReservedFiles) {
  const std::string dir = MakeTempDir("capture-release");
  CaptureNames names;
  std::string error;
  ASSERT_TRUE(ReserveCaptureNames(dir, "intro", kPair, 1, names, error)) << error;
  // Reserving has already created both files, so a caller that gives up its capture must release
  // the names or the number stays taken. The folder was empty before, so finding it empty again
  // shows that both files went, not just the first.
  ReleaseCaptureNames(names);
  EXPECT_TRUE(FileNamesIn(dir).empty());
}

}  // namespace
