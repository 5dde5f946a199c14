// Whole-surface reads and writes for the tests, through the far-memory accessors.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "draw/draw.h"

constexpr int kSurfaceBytes = 64000;

inline std::vector<uint8_t> ReadSurface(Surface surface) {
  std::vector<uint8_t> bytes(kSurfaceBytes);
  for (int i = 0; i < kSurfaceBytes; ++i) bytes[i] = PeekByte(surface, static_cast<uint16_t>(i));
  return bytes;
}

inline void WriteSurface(Surface surface, const std::vector<uint8_t>& bytes) {
  for (int i = 0; i < kSurfaceBytes; ++i) PokeByte(surface, static_cast<uint16_t>(i), bytes[i]);
}

// Bytes in 0..max_value from a fixed seed, so every run sees the same surface.
inline std::vector<uint8_t> NoiseBytes(uint32_t seed, int max_value = 255) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> value(0, max_value);
  std::vector<uint8_t> bytes(kSurfaceBytes);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(value(generator));
  return bytes;
}

inline int Offset(int x, int y) { return y * 320 + x; }
