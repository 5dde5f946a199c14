// Which program a host runs: its names and its entry point.
#pragma once

struct ProgramInfo {
  const char* name;     // the executable's name, for messages ("intro")
  const char* command;  // what the DOS prompt shows ("INTRO")
  void (*main)();
};
