// A frame with a different colour at neighbouring pixels and a DAC of distinct colours: what
// the look's tests and benchmarks draw. 320 wide is mode 13h, any other width text mode.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/model/emulated_pc.h"

inline std::unique_ptr<Frame> BusyFrame(int width, int height) {
  auto frame = std::make_unique<Frame>();
  frame->width = static_cast<uint16_t>(width);
  frame->height = static_cast<uint16_t>(height);
  frame->mode = width == 320 ? 0x13 : 0x03;
  for (int i = 0; i < width * height; ++i) frame->pixels[i] = static_cast<uint8_t>((i * 37 + i / width * 11) & 0xFF);
  for (int i = 0; i < 768; ++i) frame->dac[i] = static_cast<uint8_t>((i * 29) % 64);
  return frame;
}
