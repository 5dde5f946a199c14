// The intro on the emulated PC.
#include "host/headless/headless_host.h"
#include "host/program_variables/program_variables.h"
#include "host/run/run_host.h"
#include "host/window/window_host.h"
#include "intro/intro.h"

// Passes RunHost the intro's names, entry point and variable reset, with the headless and window
// hosts to choose from.
int main(int argc, char** argv) {
  return RunHost(argc, argv, {"intro", "INTRO", IntroMain, ResetIntroVariables}, {RunHeadless, RunWindow});
}
