// Mapping of the display's frames to the recording canvas and to 4:3 pictures.
#include "host/display_canvas.h"

#include "host/capture.h"

// Resamples a frame by picking source pixels, without blending. The canvas keeps palette indices,
// while the RGB picture looks each index up in the frame's own DAC table. Both resize the caller's
// vector and overwrite all of it.
void FrameToCanvas(const Frame& frame, std::vector<uint8_t>& canvas) {
  canvas.resize(static_cast<size_t>(kCanvasWidth) * kCanvasHeight);
  if (frame.width == 320) {
    for (int y = 0; y < kCanvasHeight; ++y) {
      const uint8_t* row = &frame.pixels[(y / 2) * 320];
      uint8_t* out = &canvas[static_cast<size_t>(y) * kCanvasWidth];
      for (int x = 0; x < kCanvasWidth; ++x) out[x] = row[x / 2];
    }
    return;
  }
  // Any width but 320 is read as rows of 720 pixels.
  for (int y = 0; y < kCanvasHeight; ++y) {
    const uint8_t* row = &frame.pixels[y * 720];
    uint8_t* out = &canvas[static_cast<size_t>(y) * kCanvasWidth];
    // Drops the ninth column of each 9-pixel cell: x = 7 reads column 7, x = 8 reads column 9.
    for (int x = 0; x < kCanvasWidth; ++x) out[x] = row[(x / 8) * 9 + x % 8];
  }
}

void FrameToAspectRgb(const Frame& frame, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(kAspectWidth) * kAspectHeight * 3);
  for (int y = 0; y < kAspectHeight; ++y) {
    // Rounding down keeps the row below frame.height, as y stays below kAspectHeight.
    const int source_y = y * frame.height / kAspectHeight;
    uint8_t* out = &rgb[static_cast<size_t>(y) * kAspectWidth * 3];
    for (int x = 0; x < kAspectWidth; ++x) {
      const uint8_t index = frame.pixels[source_y * frame.width + x * frame.width / kAspectWidth];
      out[x * 3] = DacTo8Bit(frame.dac[index * 3]);
      out[x * 3 + 1] = DacTo8Bit(frame.dac[index * 3 + 1]);
      out[x * 3 + 2] = DacTo8Bit(frame.dac[index * 3 + 2]);
    }
  }
}
