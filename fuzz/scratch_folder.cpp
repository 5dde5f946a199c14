// The fuzz targets' scratch folder: one per process, so parallel runs never meet.
#include "fuzz/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string g_folder;

void RemoveFolder() {
  std::error_code error;
  std::filesystem::remove_all(g_folder, error);
}

}  // namespace

const std::string& ScratchFolder() {
  if (!g_folder.empty()) return g_folder;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vkr-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(("cannot make a scratch folder " + pattern).c_str());
    std::abort();
  }
  g_folder = pattern;
  std::atexit(RemoveFolder);
  return g_folder;
}
