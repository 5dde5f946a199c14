// Mapping of the display's frames to the recording canvas.
#include "host/capture/display_canvas.h"

#include <cstring>

#include "host/capture/capture.h"

namespace {

// The DAC index shown at canvas dot (x, y).
inline uint8_t CanvasDot(const Frame& frame, int x, int y) {
  // Halving both coordinates doubles each pixel: dot (5, 3) reads row 1, column 2, which is index
  // 322.
  if (frame.width == 320) return frame.pixels[(y / 2) * 320 + x / 2];
  // Any other width is read as 720 dots a row in cells of 9. Dot 7 reads column 7 and dot 8 reads
  // column 9, so column 8 is skipped; dot 17 reads 2 * 9 + 1 = 19.
  return frame.pixels[y * 720 + (x / 8) * 9 + x % 8];
}

}  // namespace

void FrameToCanvas(const Frame& frame, std::vector<uint8_t>& canvas) {
  canvas.resize(static_cast<size_t>(kCanvasWidth) * kCanvasHeight);
  for (int y = 0; y < kCanvasHeight; ++y) {
    uint8_t* out = &canvas[static_cast<size_t>(y) * kCanvasWidth];
    for (int x = 0; x < kCanvasWidth; ++x) out[x] = CanvasDot(frame, x, y);
  }
}

void FrameToCanvasRgb(const Frame& frame, std::vector<uint8_t>& rgb) {
  // The palette is converted once per frame, so each dot costs only a lookup.
  uint8_t colours[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) colours[i][c] = DacTo8Bit(frame.dac[i * 3 + c]);
  }
  constexpr size_t kRowBytes = static_cast<size_t>(kCanvasWidth) * 3;
  rgb.resize(kRowBytes * kCanvasHeight);
  for (int y = 0; y < kCanvasHeight; ++y) {
    uint8_t* out = &rgb[y * kRowBytes];
    if (frame.width == 320 && y % 2 == 1) {  // a mode 13h line is scanned twice
      // Needs the rows filled from the top down: an odd row copies the finished even row just
      // above it.
      std::memcpy(out, out - kRowBytes, kRowBytes);
      continue;
    }
    for (int x = 0; x < kCanvasWidth; ++x, out += 3) {
      const uint8_t* colour = colours[CanvasDot(frame, x, y)];
      out[0] = colour[0];
      out[1] = colour[1];
      out[2] = colour[2];
    }
  }
}

void FrameToHalfCanvas(const Frame& frame, std::vector<uint8_t>& canvas) {
  canvas.resize(static_cast<size_t>(kCanvasWidth / 2) * (kCanvasHeight / 2));
  if (frame.width == 320) {
    canvas.assign(frame.pixels, frame.pixels + 320 * 200);
    return;
  }
  std::vector<uint8_t> full;
  FrameToCanvas(frame, full);
  // Brightness is the plain sum of the three DAC components, and serves only to compare dots.
  const auto brightness = [&frame](uint8_t index) {
    return frame.dac[index * 3] + frame.dac[index * 3 + 1] + frame.dac[index * 3 + 2];
  };
  for (int y = 0; y < kCanvasHeight / 2; ++y) {
    for (int x = 0; x < kCanvasWidth / 2; ++x) {
      uint8_t best = full[static_cast<size_t>(2 * y) * kCanvasWidth + 2 * x];
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t dot = full[static_cast<size_t>(2 * y + dy) * kCanvasWidth + 2 * x + dx];
          // The strict comparison keeps the earlier dot on a tie, starting from the top left one.
          // Sums of 0, 0, 126 and 63 pick the third dot's index, so the result is a palette entry
          // and not a blend.
          if (brightness(dot) > brightness(best)) best = dot;
        }
      }
      canvas[static_cast<size_t>(y) * (kCanvasWidth / 2) + x] = best;
    }
  }
}
