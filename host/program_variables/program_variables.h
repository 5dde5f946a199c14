// Zeroes the programs' variables, as DOS loading a fresh program image does, so that several
// runs can share one process: a moment rebuilt in the window, fuzzing, benchmarks, tests.
#pragma once

#include <cstddef>
#include <vector>

// One module variable of a program: its name as the object code has it, and what zeroes it.
// Scratch that the program writes before every read has no reset, but is listed all the
// same, so that the list names every variable (a test compares it with the object code).
struct ProgramVariable {
  const char* name;
  void (*reset)();
};

// The intro's, with those of the drawing and palette modules it links.
const std::vector<ProgramVariable>& IntroVariables();
// The font demo's: it has none of its own, only the drawing module's.
const std::vector<ProgramVariable>& FontDemoVariables();

void ResetIntroVariables();
void ResetFontDemoVariables();
// Both programs'.
void ResetProgramVariables();

// For the lists: an entry whose name is the variable's own, so that a rename keeps it.
template <typename T>
void ZeroVariable(T& variable) {
  variable = T{};
}
template <typename T, size_t N>
void ZeroVariable(T (&variable)[N]) {
  for (T& element : variable) ZeroVariable(element);
}
#define PROGRAM_VARIABLE(variable)            \
  ProgramVariable {                           \
#variable, [] { ZeroVariable(variable); } \
  }
#define PROGRAM_SCRATCH(name) \
  ProgramVariable { #name, nullptr }
