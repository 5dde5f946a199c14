// Test support: a file's bytes and a folder's names, for checks of what a run wrote.
#pragma once

#include <set>
#include <string>

// The whole file, or "" when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The names (not paths) of the entries of `dir`; none when it cannot be read.
std::set<std::string> FileNamesIn(const std::string& dir);
