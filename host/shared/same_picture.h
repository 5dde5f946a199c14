// Whether two refreshes show the same picture: its size, pixels and DAC. The hosts present
// a picture only when it changed.
#pragma once

#include <cstring>

#include "pc/model/emulated_pc.h"

inline bool SamePicture(const Frame& a, const Frame& b) {
  return a.width == b.width && a.height == b.height && std::memcmp(a.dac, b.dac, sizeof a.dac) == 0 &&
         std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.width) * a.height) == 0;
}
