// The window's size and where a frame goes in it: 4:3, centered, optionally in whole-number
// scale steps.
#pragma once

#include "host/look/view_picture.h"  // ViewportRect, FitFrameToOutput

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The window's first client size: `scale` times 320x240, one step smaller at a time until it
// fits the display's usable area (the screen less its panels); when even 320x240 does not fit,
// the largest 4:3 size that does. An unknown area (width or height 0 or less) leaves the
// requested size.
WindowSize InitialWindowSize(int scale, int usable_width, int usable_height);
