/*
 * Turns a program's bare name into a full path beside the running executable; the folder is looked
 * up once and each path is kept for the life of the process.
 */
#include "tests/support/built_programs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a result that fills the buffer counts as a
  // failure.
  if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
    std::perror("built programs: cannot read /proc/self/exe");
    std::abort();
  }
  path.resize(static_cast<size_t>(length));
  return path.substr(0, path.rfind('/'));
}

}  // namespace

const char* BuiltProgramPath(const char* name) {
  static const std::string folder = ExecutableFolder();
  static std::map<std::string, std::string> paths;
  // Map nodes do not move when others are added, so pointers handed out earlier stay valid.
  auto [entry, added] = paths.try_emplace(name);
  if (added) entry->second = folder + "/" + name;
  return entry->second.c_str();
}
