// INTRO.EXE: the start-up hands over to the intro's main sequence.
#include "intro/intro.h"

extern "C" void DosProgramEntry() { IntroMain(); }
