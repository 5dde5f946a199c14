// Which program a host runs: its names, its entry point, and what makes it new again.
#pragma once

struct ProgramInfo {
  const char* name;     // the executable's name, for messages ("intro")
  const char* command;  // what the DOS prompt shows ("INTRO")
  void (*main)();
  // Zeroes the program's variables, as loading it afresh does, for a second run from power-on
  // in the same process (a moment rebuilt in the window); none for a program without any.
  void (*reset_variables)() = nullptr;
  // The key script that --play records where no window opens; none: the keys and time limit
  // that record the program's first scene cycle, found by a silent run (the intro).
  const char* play_keys = nullptr;
};
