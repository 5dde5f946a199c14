// The window's size and where a frame goes in it: 4:3, centered, optionally in whole-number
// scale steps.
#pragma once

struct ViewportRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline bool operator==(const ViewportRect& a, const ViewportRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The destination of a frame_width x frame_height frame in an output of output_width x
// output_height pixels. Both supported modes are shown at the 4:3 of a VGA monitor.
ViewportRect FitFrameToOutput(int output_width, int output_height, int frame_width, int frame_height,
                              bool integer_scaling);

struct WindowSize {
  int width = 0;
  int height = 0;
};

// The window's first client size: `scale` times 320x240, one step smaller at a time until it
// fits the display's usable area (the screen less its panels); when even 320x240 does not fit,
// the largest 4:3 size that does. An unknown area (width or height 0 or less) leaves the
// requested size.
WindowSize InitialWindowSize(int scale, int usable_width, int usable_height);
