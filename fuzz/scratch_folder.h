// A private folder for the files a fuzz target writes and reads back.
#pragma once

#include <string>

// Made under $TMPDIR (or /tmp) at the first call, removed with everything in it at exit.
const std::string& ScratchFolder();
