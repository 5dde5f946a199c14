// Mapping of the display's frames to the recording canvas and to 4:3 pictures.
#include "host/capture/display_canvas.h"

#include "host/capture/capture.h"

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
  for (int y = 0; y < kCanvasHeight; ++y) {
    const uint8_t* row = &frame.pixels[y * 720];
    uint8_t* out = &canvas[static_cast<size_t>(y) * kCanvasWidth];
    for (int x = 0; x < kCanvasWidth; ++x) out[x] = row[(x / 8) * 9 + x % 8];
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
  const auto brightness = [&frame](uint8_t index) {
    return frame.dac[index * 3] + frame.dac[index * 3 + 1] + frame.dac[index * 3 + 2];
  };
  for (int y = 0; y < kCanvasHeight / 2; ++y) {
    for (int x = 0; x < kCanvasWidth / 2; ++x) {
      uint8_t best = full[static_cast<size_t>(2 * y) * kCanvasWidth + 2 * x];
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const uint8_t dot = full[static_cast<size_t>(2 * y + dy) * kCanvasWidth + 2 * x + dx];
          if (brightness(dot) > brightness(best)) best = dot;
        }
      }
      canvas[static_cast<size_t>(y) * (kCanvasWidth / 2) + x] = best;
    }
  }
}

void FrameToAspectRgb(const Frame& frame, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(kAspectWidth) * kAspectHeight * 3);
  for (int y = 0; y < kAspectHeight; ++y) {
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
