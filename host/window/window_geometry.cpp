// The window's first size (the 4:3 viewport in it is the view's, host/look/view_picture.cpp).
#include "host/window/window_geometry.h"

WindowSize InitialWindowSize(int scale, int usable_width, int usable_height) {
  if (scale < 1) scale = 1;
  if (scale > 64) scale = 64;  // already wider than any screen; keeps the sizes in range
  if (usable_width <= 0 || usable_height <= 0) return {320 * scale, 240 * scale};
  for (int step = scale; step >= 1; --step) {
    if (320 * step <= usable_width && 240 * step <= usable_height) return {320 * step, 240 * step};
  }
  const ViewportRect fit = FitFrameToOutput(usable_width, usable_height, 4, 3, false);
  return {fit.width, fit.height};
}
