// The font demo on the emulated PC.
#include "fontdemo/fontdemo.h"
#include "host/native/run_host.h"

int main(int argc, char** argv) { return RunHost(argc, argv, {"fontdemo", "FONTDEMO", FontDemoMain}); }
