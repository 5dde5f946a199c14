// The intro on the emulated PC.
#include "host/native/run_host.h"
#include "intro/intro.h"

int main(int argc, char** argv) { return RunHost(argc, argv, {"intro", "INTRO", IntroMain}); }
