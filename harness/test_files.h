// Test support: a file's bytes and a folder's names, for checks of what a run wrote.
#pragma once

#include <set>
#include <string>

// The reason a test of a read-only file or folder gives when run as root: permissions do
// not stop root, so the refusal cannot be made.
inline constexpr const char* kRootIgnoresPermissions = "run as root, whom read-only permissions do not stop";

// The whole file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The names (not paths) of the entries of `dir`; none when it cannot be read.
std::set<std::string> FileNamesIn(const std::string& dir);
