// A powered-on PC with the intro's two surfaces in conventional memory, the ROM font in use
// and the random sequence at its start, plus the pieces to rebuild a scene step by step.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "draw/draw.h"
#include "host/program_variables/program_variables.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"
#include "tests/support/surface_bytes.h"
#include "tests/support/test_machine.h"

constexpr Surface kHeightMapSegment = 0x2000;
constexpr Surface kFrameBufferSegment = 0x3000;
// Where the tests rebuild a scene for comparison.
constexpr Surface kScratchHeightMap = 0x4000;
constexpr Surface kScratchFrameBuffer = 0x5000;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOnForTest();
    ResetProgramVariables();  // RandomSeed 0, SavedPalette zero, as at program start
    HeightMap = kHeightMapSegment;
    FrameBuffer = kFrameBufferSegment;
    UseRomFont();
  }
};

inline uint32_t CountZeros(Surface surface, uint16_t first, uint16_t last) {
  uint32_t zeros = 0;
  for (uint32_t o = first; o <= last; ++o) zeros += PeekByte(surface, static_cast<uint16_t>(o)) == 0 ? 1 : 0;
  return zeros;
}

// The generator's recurrence, kept apart from the program's generator so that a fault in
// the program's shows up as a difference.
class ReferenceNoise {
 public:
  explicit ReferenceNoise(uint32_t seed = 0) : seed_(seed) {}
  uint8_t Next(uint16_t n) {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<uint8_t>((static_cast<uint64_t>(seed_) * n) >> 32);
  }
  uint32_t seed() const { return seed_; }
  void Skip(uint32_t draws) {
    for (uint32_t i = 0; i < draws; ++i) Next(1);
  }

 private:
  uint32_t seed_;
};

inline void ReferenceFill(Surface surface, uint16_t first, uint16_t last, uint16_t n, ReferenceNoise& noise) {
  for (uint32_t o = first; o <= last; ++o) {
    if (PeekByte(surface, static_cast<uint16_t>(o)) == 0) PokeByte(surface, static_cast<uint16_t>(o), noise.Next(n));
  }
}

inline void DrawBandLines(Surface surface) {
  HorizontalLine(0, 319, 161, 63, surface);
  HorizontalLine(0, 319, 24, 63, surface);
}

inline void SmoothBands(Surface surface) {
  SmoothRun(320, 7680, surface);
  SmoothRun(51200, 12480, surface);
}

inline void SmoothRelief(Surface surface) {
  SmoothRun(320, 51200, surface);
  SmoothRun(320, 51200, surface);
}

// Index of the first differing byte, or -1.
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}
