// Reading back files and folders the tests' runs wrote.
#include "harness/test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

// Reads a run's output back in binary mode, and lists a folder's entries as a sorted set.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::set<std::string> FileNamesIn(const std::string& dir) {
  std::set<std::string> names;
  std::error_code error;
  // With the error_code overload a folder that cannot be opened gives an end iterator, not an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
