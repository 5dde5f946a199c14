// The built programs, for tests that run them as a user would. They are found beside the
// test's own executable at run time, so that no compile command carries the build folder's
// path and a compiler cache serves the same objects to every clone. vkr_add_test's
// RUNS_PROGRAMS includes this header in each of the test's sources.
#pragma once

// The path of the program `name` in the folder of the running executable; stays valid.
const char* BuiltProgramPath(const char* name);

#define INTRO_BINARY BuiltProgramPath("intro")
#define FONTDEMO_BINARY BuiltProgramPath("fontdemo")
#define POLLER_BINARY BuiltProgramPath("retrace_poller")
#define FONT_SHEET_BINARY BuiltProgramPath("font_sheet")
