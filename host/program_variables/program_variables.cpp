// Both programs' variables. The list of each is in its own file, so that a program's
// executable links only its own; a test compares the lists with the data symbols of the
// program libraries (tests/e2e/programs/check_program_variables.sh).
#include "host/program_variables/program_variables.h"

void ResetProgramVariables() {
  ResetIntroVariables();
  ResetFontDemoVariables();
}
