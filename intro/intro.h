// The intro: title and greetings scenes of bump-mapped text, until Esc is held.
#pragma once

#include "draw/draw.h"

// The two off-screen surfaces, taken from the heap at start-up.
extern Surface HeightMap;
extern Surface FrameBuffer;
extern uint8_t FadeInFlag;

void AllocateSurfaces();
void FreeSurfaces();
void IntroMain();
