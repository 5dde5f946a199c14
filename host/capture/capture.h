// Captures of what the emulated display showed: indexed images with the DAC as palette.
#pragma once

#include <cstdint>

#include "host/capture/png_file.h"
#include "pc/model/vga.h"

// A 6-bit DAC component as 8 bits: (v << 2) | (v >> 4).
constexpr uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The frame as an indexed image whose palette is the DAC.
IndexedImage FrameToImage(const Frame& frame);
