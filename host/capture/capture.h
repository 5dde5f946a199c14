// Captures of what the emulated display showed: indexed images, checksums, trace lines.
#pragma once

#include <cstdint>
#include <string>

#include "host/capture/png_file.h"
#include "pc/model/vga.h"

// A 6-bit DAC component as 8 bits: (v << 2) | (v >> 4).
constexpr uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The frame as an indexed image whose palette is the DAC.
IndexedImage FrameToImage(const Frame& frame);

uint32_t FramePixelsCrc(const Frame& frame);
uint32_t FrameDacCrc(const Frame& frame);

// "number<TAB>time_ns<TAB>mode<TAB>pixels crc<TAB>dac crc", without the line end.
std::string TraceLine(const Frame& frame);
