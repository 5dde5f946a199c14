// The window's first size, and the 4:3 viewport in it, letterboxed or pillarboxed.
#include "host/window/window_geometry.h"

namespace {

ViewportRect Centered(int output_width, int output_height, int width, int height) {
  return {(output_width - width) / 2, (output_height - height) / 2, width, height};
}

// The largest 4:3 rectangle that fits, rounded to whole pixels.
ViewportRect FitFourByThree(int output_width, int output_height) {
  if (output_width * 3 <= output_height * 4) {
    return Centered(output_width, output_height, output_width, (output_width * 6 + 4) / 8);
  }
  return Centered(output_width, output_height, (output_height * 8 + 3) / 6, output_height);
}

// The vertical factor for a horizontal factor: the one whose height is nearest the exact
// 4:3 height for that width (320x200: 1.2 x n, 720x400: 1.35 x n, halves rounded up).
int VerticalFactor(int horizontal_factor, int frame_width, int frame_height) {
  const long long exact_numerator = 3LL * frame_width * horizontal_factor;  // over 4 x height
  const long long denominator = 4LL * frame_height;
  const int factor = static_cast<int>((2 * exact_numerator + denominator) / (2 * denominator));
  return factor < 1 ? 1 : factor;
}

}  // namespace

ViewportRect FitFrameToOutput(int output_width, int output_height, int frame_width, int frame_height,
                              bool integer_scaling) {
  if (output_width <= 0 || output_height <= 0 || frame_width <= 0 || frame_height <= 0) return {};
  if (integer_scaling) {
    for (int factor = output_width / frame_width; factor >= 1; --factor) {
      const int height = frame_height * VerticalFactor(factor, frame_width, frame_height);
      if (height <= output_height) {
        return Centered(output_width, output_height, frame_width * factor, height);
      }
    }
    // Smaller than one whole step: shrink like the smooth fit rather than crop.
  }
  return FitFourByThree(output_width, output_height);
}

WindowSize InitialWindowSize(int scale, int usable_width, int usable_height) {
  if (scale < 1) scale = 1;
  if (scale > 64) scale = 64;  // already wider than any screen; keeps the sizes in range
  if (usable_width <= 0 || usable_height <= 0) return {320 * scale, 240 * scale};
  for (int step = scale; step >= 1; --step) {
    if (320 * step <= usable_width && 240 * step <= usable_height) return {320 * step, 240 * step};
  }
  const ViewportRect fit = FitFourByThree(usable_width, usable_height);
  return {fit.width, fit.height};
}
