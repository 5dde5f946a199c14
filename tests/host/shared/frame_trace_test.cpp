// The trace line's CRC-32, written without zlib for the web build, against zlib's crc32.
#include "host/shared/frame_trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Computes checksums with the program's own Crc32 and with zlib as the reference, and requires the
// same result. Whole buffers come first, then buffers cut in two, where the first part's result is
// passed on as the last argument. The final test moves on to a Frame, whose pixel and DAC
// checksums must also appear in its trace line.
uint32_t ZlibCrc(const uint8_t* bytes, size_t count, uint32_t crc = 0) {
  return static_cast<uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
}

// The standard fixes the sequence of mt19937 for a given seed, so each run sees the same bytes and
// a failure can be repeated.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

TEST(Crc32, EqualsZlibForEveryLengthAndContent) {
  std::vector<uint8_t> every_value(256);
  for (int i = 0; i < 256; ++i) every_value[i] = static_cast<uint8_t>(i);
  const std::string check = "123456789";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one zero byte", {0x00}},
      {"one FFh byte", {0xFF}},
      {"check string", std::vector<uint8_t>(check.begin(), check.end())},
      {"every byte value", every_value},
      {"zeros of a 320x200 picture", std::vector<uint8_t>(320 * 200, 0)},
      {"random 720x400 picture", RandomBytes(720 * 400, 1)},
      {"random odd length", RandomBytes(1021, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the empty case data() may be null; zlib then gives 0, and Crc32 must do the same.
    EXPECT_EQ(Crc32(c.bytes.data(), c.bytes.size()), ZlibCrc(c.bytes.data(), c.bytes.size()));
  }
  // The well-known CRC-32 check value for these nine digits, which does not rest on zlib.
  EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}

TEST(Crc32, ContinuesAnEarlierResultAsZlibDoes) {
  const std::vector<uint8_t> bytes = RandomBytes(4099, 3);
  // Splits at 0 and at the end leave one part empty, and an empty part must hand the earlier
  // result on unchanged.
  for (size_t split : {size_t{0}, size_t{1}, size_t{7}, size_t{2048}, bytes.size()}) {
    SCOPED_TRACE(split);
    const uint32_t first = Crc32(bytes.data(), split);
    EXPECT_EQ(Crc32(bytes.data() + split, bytes.size() - split, first), ZlibCrc(bytes.data(), bytes.size()));
    EXPECT_EQ(Crc32(bytes.data() + split, bytes.size() - split, 0x12345678u),
              ZlibCrc(bytes.data() + split, bytes.size() - split, 0x12345678u));
  }
}

TEST(TraceLine, NamesTheRefreshAndTheChecksumsOfItsVisiblePixelsAndDac) {
  auto frame = std::make_unique<Frame>();
  frame->number = 1234;
  frame->time_ns = 17627468254ULL;
  frame->mode = 0x13;
  frame->width = 320;
  frame->height = 200;
  // Fills the buffer beyond the visible part too, so a checksum that ran past 320 * 200 bytes
  // would take in more data and differ.
  const std::vector<uint8_t> pixels = RandomBytes(sizeof frame->pixels, 4);
  std::copy(pixels.begin(), pixels.end(), frame->pixels);
  for (int i = 0; i < 768; ++i) frame->dac[i] = static_cast<uint8_t>(i % 64);

  // Only the 320x200 pixels shown count, not the rest of the frame buffer.
  const uint32_t pixels_crc = ZlibCrc(frame->pixels, 320 * 200);
  const uint32_t dac_crc = ZlibCrc(frame->dac, 768);
  char expected[96];
  // The mode is two hex digits, so 0x13 prints as 13, and each checksum is filled to eight. The
  // line is 37 characters long here, well within the 96.
  std::snprintf(expected, sizeof expected, "1234\t17627468254\t13\t%08x\t%08x", pixels_crc, dac_crc);
  EXPECT_EQ(TraceLine(*frame), expected);
  EXPECT_EQ(FramePixelsCrc(*frame), pixels_crc);
  EXPECT_EQ(FrameDacCrc(*frame), dac_crc);

  // The same bytes under a larger size: the checksum must now cover 288000 of them instead of
  // 64000.
  frame->mode = 0x03;
  frame->width = 720;
  frame->height = 400;
  EXPECT_EQ(FramePixelsCrc(*frame), ZlibCrc(frame->pixels, 720 * 400));
  // The part before the checksums is 4 + 1 + 11 + 1 + 2 + 1 = 20 characters, and mode 3 keeps its
  // leading zero.
  EXPECT_EQ(TraceLine(*frame).substr(0, 20), "1234\t17627468254\t03\t");
}

}  // namespace
