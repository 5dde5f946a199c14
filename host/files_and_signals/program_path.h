// Finding an executable the way a shell does, through PATH.
#pragma once

#include <string>

// The first DIR/program in PATH that can be run (an empty entry is the current folder), or
// "" when there is none.
std::string FindOnPath(const std::string& program);
