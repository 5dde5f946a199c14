// Fuzzes the PNG writer with arbitrary frames and palettes: the display's two sizes and any
// other up to 720x400, any pixels, any 6-bit DAC. The indexed file decodes back through
// libpng to the same size and pixels with the DAC as its palette (each entry widened to
// 8 bits, so the 6-bit value is recovered), and read as RGB it shows each pixel in its DAC
// colour; RGB pictures decode back to the same bytes; an image whose pixels or palette do not
// fit its size is refused. After every write the folder holds the file written, or nothing
// when the write was refused.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "harness/test_files.h"
#include "host/capture/capture.h"
#include "host/capture/png_file.h"
#include "pc/model/emulated_pc.h"

namespace {

[[noreturn]] void Violation(const char* what, int width, int height, const std::string& error) {
  std::fprintf(stderr, "violation: %s (%dx%d; %s)\n", what, width, height, error.c_str());
  std::abort();
}

std::vector<uint8_t> Bytes(FuzzedDataProvider& input, size_t count, uint8_t mask) {
  std::vector<uint8_t> pattern = input.ConsumeBytes<uint8_t>(count);
  std::vector<uint8_t> bytes(count, 0);
  for (size_t i = 0; i < count && !pattern.empty(); ++i)
    bytes[i] = static_cast<uint8_t>(pattern[i % pattern.size()] & mask);
  return bytes;
}

// The rest of the input repeated over `count` bytes, each row shifted by one so that
// repeats do not line up into columns.
std::vector<uint8_t> Picture(FuzzedDataProvider& input, size_t count, size_t row_bytes) {
  const std::vector<uint8_t> pattern = input.ConsumeRemainingBytes<uint8_t>();
  std::vector<uint8_t> bytes(count, 0);
  if (pattern.empty()) return bytes;
  for (size_t i = 0; i < count; ++i) bytes[i] = pattern[(i + i / row_bytes) % pattern.size()];
  return bytes;
}

void ExpectFolderHolds(const std::set<std::string>& names, int width, int height) {
  if (FileNamesIn(ScratchFolder()) != names)
    Violation("the folder holds other files than the one written", width, height, "");
}

void CheckFrame(FuzzedDataProvider& input, int width, int height) {
  static Frame frame;
  frame.width = static_cast<uint16_t>(width);
  frame.height = static_cast<uint16_t>(height);
  const std::vector<uint8_t> dac = Bytes(input, sizeof frame.dac, 0x3F);
  std::copy(dac.begin(), dac.end(), frame.dac);
  const size_t count = static_cast<size_t>(width) * height;
  const std::vector<uint8_t> pixels = Picture(input, count, static_cast<size_t>(width));
  std::copy(pixels.begin(), pixels.end(), frame.pixels);

  const std::string path = ScratchFolder() + "/frame.png";
  std::string error;
  if (!WriteIndexedPng(path, FrameToImage(frame), error)) Violation("a frame not written", width, height, error);
  ExpectFolderHolds({"frame.png"}, width, height);
  IndexedImage decoded;
  if (!ReadIndexedPng(path, decoded, error)) Violation("the file does not decode as indexed", width, height, error);
  if (decoded.width != width || decoded.height != height) Violation("the size differs", width, height, "");
  if (decoded.pixels != pixels) Violation("the pixels differ", width, height, "");
  for (size_t i = 0; i < sizeof frame.dac; ++i) {
    if (decoded.palette[i] != DacTo8Bit(frame.dac[i]) || decoded.palette[i] >> 2 != frame.dac[i]) {
      Violation("the palette is not the DAC", width, height, "");
    }
  }
  RgbImage rgb;
  if (!ReadRgbPng(path, rgb, error)) Violation("the file does not decode as RGB", width, height, error);
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (rgb.rgb[i * 3 + c] != DacTo8Bit(frame.dac[pixels[i] * 3 + c])) {
        Violation("a pixel does not show its DAC colour", width, height, "");
      }
    }
  }
  std::remove(path.c_str());
}

void CheckRgb(FuzzedDataProvider& input) {
  const int width = input.ConsumeIntegralInRange(1, 320);
  const int height = input.ConsumeIntegralInRange(1, 240);
  const std::vector<uint8_t> bytes =
      Picture(input, static_cast<size_t>(width) * height * 3, static_cast<size_t>(width) * 3);
  const std::string path = ScratchFolder() + "/picture.png";
  std::string error;
  if (!WriteRgbPng(path, width, height, bytes, error)) Violation("an RGB picture not written", width, height, error);
  ExpectFolderHolds({"picture.png"}, width, height);
  RgbImage decoded;
  if (!ReadRgbPng(path, decoded, error)) Violation("the RGB file does not decode", width, height, error);
  if (decoded.width != width || decoded.height != height || decoded.rgb != bytes) {
    Violation("the RGB picture differs", width, height, "");
  }
  std::remove(path.c_str());
}

// Pixels or a palette that do not fit the size: refused, and no file.
void CheckMisfit(FuzzedDataProvider& input) {
  IndexedImage image;
  image.width = input.ConsumeIntegralInRange(1, 64);
  image.height = input.ConsumeIntegralInRange(1, 64);
  const size_t pixels = static_cast<size_t>(image.width) * image.height;
  const bool bad_palette = input.ConsumeBool();
  const long misfit = std::max(0L, static_cast<long>(pixels) + input.ConsumeIntegralInRange(-64L, 64L));
  image.pixels.assign(bad_palette ? pixels : static_cast<size_t>(misfit), 0);
  if (image.pixels.size() == pixels && !bad_palette) return;
  image.palette.assign(bad_palette ? input.ConsumeIntegralInRange<size_t>(0, 767) : 768, 0);
  const std::string path = ScratchFolder() + "/misfit.png";
  std::string error;
  if (WriteIndexedPng(path, image, error))
    Violation("an image that does not fit its size written", image.width, image.height, "");
  if (error.empty()) Violation("an image refused without a message", image.width, image.height, "");
  ExpectFolderHolds({}, image.width, image.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0: CheckFrame(input, 320, 200); break;
    case 1: CheckFrame(input, 720, 400); break;
    case 2: {
      const int width = input.ConsumeIntegralInRange(1, kFrameMaxWidth);
      CheckFrame(input, width, input.ConsumeIntegralInRange(1, kFrameMaxHeight));
      break;
    }
    case 3: CheckRgb(input); break;
    default: CheckMisfit(input); break;
  }
  return 0;
}
