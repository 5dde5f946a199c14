// A frame's indexed pixels, through its palette and enlarged (or reduced) by whole pixels
// to any size, in one pass: the window's picture where the host does the scaling itself.
#pragma once

#include <cstdint>

// Writes `out_width` x `out_height` 32-bit pixels, `pitch` bytes a row, from the `width` x
// `height` indices; each output pixel takes the source pixel under its centre.
void WriteScaledPicture(const uint8_t* pixels, int width, int height, const uint32_t* colors, uint8_t* out,
                        int out_width, int out_height, int pitch);
