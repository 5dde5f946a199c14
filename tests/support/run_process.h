// Test support: the harness's child processes (harness/run_process.h) and the tests'
// temporary folders.
#pragma once

#include <string>

#include "harness/run_process.h"

// A fresh empty directory under the test's temporary folder.
std::string MakeTempDir(const std::string& name);
