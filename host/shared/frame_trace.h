// The per-refresh trace line of every host and the CRC-32 it is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/model/emulated_pc.h"

// CRC-32 (the polynomial of zlib, PNG and Ethernet); `crc` continues an earlier result.
uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

uint32_t FramePixelsCrc(const Frame& frame);
uint32_t FrameDacCrc(const Frame& frame);

// "number<TAB>time_ns<TAB>mode<TAB>pixels crc<TAB>dac crc", without the line end.
std::string TraceLine(const Frame& frame);
