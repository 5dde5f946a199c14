// The tests' temporary folders: removed when every test of the binary passed.
#include "tests/support/run_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

// The folders MakeTempDir made. They are removed when every test of the binary passed, and
// kept for a look when one failed.
class TempDirCleanup : public ::testing::Environment {
 public:
  void Add(const std::filesystem::path& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    dirs_.push_back(dir);
  }
  void TearDown() override {
    if (!::testing::UnitTest::GetInstance()->Passed()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& dir : dirs_) {
      // With an error code remove_all does not throw, so a folder that cannot be removed does not
      // disturb the end of the run.
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> dirs_;
};

// The static registers the environment once, on the first call. GoogleTest owns it from then on
// and deletes it, so it must not be deleted here.
TempDirCleanup& Cleanup() {
  static TempDirCleanup* cleanup =
      static_cast<TempDirCleanup*>(::testing::AddGlobalTestEnvironment(new TempDirCleanup));
  return *cleanup;
}

}  // namespace

std::string MakeTempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::filesystem::path dir =
      std::filesystem::path(base != nullptr ? base : "/tmp") / ("vkr-test-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Cleanup().Add(dir);
  return dir.string();
}
