// The view's composition: where the 4:3 picture goes, and the picture drawn there in RGB.
#include "host/look/view_picture.h"

#include <cstring>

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

void RgbPicture::DrawView(const Frame& frame, Look look, int width, int height, std::vector<uint8_t>& rgb) {
  Draw(frame, look, width, height, FitFrameToOutput(width, height, frame.width, frame.height, false), rgb);
}

void RgbPicture::DrawFilled(const Frame& frame, Look look, int width, int height, std::vector<uint8_t>& rgb) {
  Draw(frame, look, width, height, ViewportRect{0, 0, width, height}, rgb);
}

// The look writes 32-bit pixels (R, G, B, A in memory); each goes to its 3 bytes in place.
void RgbPicture::Draw(const Frame& frame, Look look, int width, int height, const ViewportRect& place,
                      std::vector<uint8_t>& rgb) {
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  rgb.assign(row_bytes * static_cast<size_t>(height), 0);
  if (frame.width == 0 || frame.height == 0 || place.width <= 0 || place.height <= 0) return;
  const int pitch = place.width * 4;
  pixels_.resize(static_cast<size_t>(pitch) * static_cast<size_t>(place.height));
  picture_.Draw(frame, look, place.width, place.height, kRgbaBytes, pixels_.data(), pitch);
  for (int y = 0; y < place.height; ++y) {
    const uint8_t* in = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
    uint8_t* out = &rgb[static_cast<size_t>(place.y + y) * row_bytes + static_cast<size_t>(place.x) * 3];
    for (int x = 0; x < place.width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}
