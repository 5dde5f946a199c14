// Both programs' variables. The list of each is in its own file, so that a program's
// executable links only its own; a test compares the lists with the data symbols of the
// program libraries (tests/e2e/programs/program_variables_test.cpp).
#include "host/program_variables/program_variables.h"

void ResetProgramVariables() {
  ResetIntroVariables();
  ResetFontDemoVariables();
}
