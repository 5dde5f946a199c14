// The font demo on the emulated PC.
#include "fontdemo/fontdemo.h"
#include "host/headless/headless_host.h"
#include "host/program_variables/program_variables.h"
#include "host/run/run_host.h"
#include "host/window/window_host.h"

// Passes RunHost the demo's names, entry point and variable reset, a key script tapping space at
// 3, and both hosts.
int main(int argc, char** argv) {
  return RunHost(argc, argv, {"fontdemo", "FONTDEMO", FontDemoMain, ResetFontDemoVariables, "3:tap:space"},
                 {RunHeadless, RunWindow});
}
