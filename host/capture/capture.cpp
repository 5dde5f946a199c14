// Frame captures and their checksums (CRC-32 as zlib computes it).
#include "host/capture/capture.h"

#include <zlib.h>

#include <cstdio>

IndexedImage FrameToImage(const Frame& frame) {
  IndexedImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.pixels.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
  image.palette.resize(768);
  for (int i = 0; i < 768; ++i) image.palette[i] = DacTo8Bit(frame.dac[i]);
  return image;
}

uint32_t FramePixelsCrc(const Frame& frame) {
  return static_cast<uint32_t>(crc32(0L, frame.pixels, static_cast<uInt>(frame.width) * frame.height));
}

uint32_t FrameDacCrc(const Frame& frame) { return static_cast<uint32_t>(crc32(0L, frame.dac, sizeof frame.dac)); }

std::string TraceLine(const Frame& frame) {
  char line[96];
  std::snprintf(line, sizeof line, "%llu\t%llu\t%02x\t%08x\t%08x", static_cast<unsigned long long>(frame.number),
                static_cast<unsigned long long>(frame.time_ns), frame.mode, FramePixelsCrc(frame), FrameDacCrc(frame));
  return line;
}
