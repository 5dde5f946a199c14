// FONTDEMO.EXE: the start-up hands over to the font demo's main sequence.
#include "fontdemo/fontdemo.h"

extern "C" void DosProgramEntry() { FontDemoMain(); }
