// The view's composition: where the 4:3 picture goes, and the picture drawn there in RGB.
#include "host/look/view_picture.h"

#include <algorithm>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the look's R, G, B, A bytes are one word low byte first");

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

// The look writes 32-bit pixels (R, G, B, A in memory); each goes to its 3 bytes in place,
// four at a time as three 32-bit words (a video's frames take this every refresh).
void RgbPicture::Draw(const Frame& frame, Look look, int width, int height, const ViewportRect& place,
                      std::vector<uint8_t>& rgb) {
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  const size_t bytes = row_bytes * static_cast<size_t>(height);
  const bool filled = place.x == 0 && place.y == 0 && place.width == width && place.height == height;
  if (filled) {
    rgb.resize(bytes);
  } else {
    rgb.assign(bytes, 0);  // black around the picture
  }
  if (frame.width == 0 || frame.height == 0 || place.width <= 0 || place.height <= 0) {
    std::fill(rgb.begin(), rgb.end(), 0);
    return;
  }
  const int pitch = place.width * 4;
  pixels_.resize(static_cast<size_t>(pitch) * static_cast<size_t>(place.height));
  picture_.Draw(frame, look, place.width, place.height, kRgbaBytes, pixels_.data(), pitch);
  for (int y = 0; y < place.height; ++y) {
    const uint8_t* in = &pixels_[static_cast<size_t>(y) * static_cast<size_t>(pitch)];
    uint8_t* out = &rgb[static_cast<size_t>(place.y + y) * row_bytes + static_cast<size_t>(place.x) * 3];
    int x = 0;
    for (; x + 4 <= place.width; x += 4, in += 16, out += 12) {
      uint32_t p[4];
      std::memcpy(p, in, 16);
      // Little-endian: the low three bytes of each word are R, G, B.
      const uint32_t words[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                                 ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
      std::memcpy(out, words, 12);
    }
    for (; x < place.width; ++x, in += 4, out += 3) std::memcpy(out, in, 3);
  }
}
