// The DAC's colours as the host's 8-bit ones.
#pragma once

#include <cstdint>

// A 6-bit DAC component as 8 bits: (v << 2) | (v >> 4).
constexpr uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
