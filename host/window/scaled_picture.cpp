// Nearest-neighbour scaling through the palette; a row that repeats the one above is copied.
#include "host/window/scaled_picture.h"

#include <cstddef>
#include <cstring>
#include <vector>

// Works out the source column of each output column once, then fills the output from top to
// bottom, turning palette indices into 32-bit colours.
void WriteScaledPicture(const uint8_t* pixels, int width, int height, const uint32_t* colors, uint8_t* out,
                        int out_width, int out_height, int pitch) {
  std::vector<int> column_source(static_cast<size_t>(out_width));
  // Doubling keeps the pixel centre in whole numbers: from 320 to 640 wide, x = 1 gives 960 / 1280
  // = 0 and x = 2 gives 1600 / 1280 = 1.
  for (int x = 0; x < out_width; ++x) column_source[static_cast<size_t>(x)] = (2 * x + 1) * width / (2 * out_width);
  int previous_source_y = -1;
  for (int y = 0; y < out_height; ++y) {
    const int source_y = (2 * y + 1) * height / (2 * out_height);
    uint32_t* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * pitch);
    // Source rows never go backwards, so comparing with the last one finds each repeat; the
    // initial -1 makes the first row convert.
    if (source_y == previous_source_y) {
      std::memcpy(row, out + static_cast<ptrdiff_t>(y - 1) * pitch, static_cast<size_t>(out_width) * 4);
      continue;
    }
    const uint8_t* source = pixels + static_cast<ptrdiff_t>(source_y) * width;
    if (out_width == width) {
      for (int x = 0; x < out_width; ++x) row[x] = colors[source[x]];
    } else {
      for (int x = 0; x < out_width; ++x) row[x] = colors[source[column_source[static_cast<size_t>(x)]]];
    }
    previous_source_y = source_y;
  }
}
