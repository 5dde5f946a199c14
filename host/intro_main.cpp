// The intro on the emulated PC.
#include "host/run_host.h"
#include "intro/intro.h"

int main(int argc, char** argv) { return RunHost(argc, argv, {"intro", "INTRO", IntroMain}); }
