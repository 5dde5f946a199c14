// Trace lines and their checksums, without zlib so that every host can build them.
#include "host/shared/frame_trace.h"

#include <array>
#include <cstdio>

namespace {

// Slicing by 8: table[k][n] is the CRC of byte n followed by k zero bytes, so eight bytes
// take eight lookups and no serial dependency between them (the reflected 04C11DB7h).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < 8; ++k) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count, uint32_t crc) {
  const auto& t = kCrcTables;
  crc = ~crc;
  for (; count >= 8; bytes += 8, count -= 8) {
    const uint32_t low = crc ^ (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
          t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (; count > 0; ++bytes, --count) crc = t[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t FramePixelsCrc(const Frame& frame) {
  return Crc32(frame.pixels, static_cast<size_t>(frame.width) * frame.height);
}

uint32_t FrameDacCrc(const Frame& frame) { return Crc32(frame.dac, sizeof frame.dac); }

std::string TraceLine(const Frame& frame) {
  char line[96];
  std::snprintf(line, sizeof line, "%llu\t%llu\t%02x\t%08x\t%08x", static_cast<unsigned long long>(frame.number),
                static_cast<unsigned long long>(frame.time_ns), frame.mode, FramePixelsCrc(frame), FrameDacCrc(frame));
  return line;
}
