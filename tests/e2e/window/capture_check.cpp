// Decodes the window's screenshots for the window test, which compares what they show.
//
//   capture_check describe INDEXED.png    size, the colour indexes used, and their colours
//   capture_check same A.png B.png        exit 0 when both indexed pictures are equal
//   capture_check same-rgb A.png B.png    exit 0 when both decode to the same RGB pixels
//   capture_check enlargement INDEXED.png RGB.png
//                                         exit 0 when RGB is INDEXED at 1600x1200, each
//                                         pixel the colour of the indexed pixel under it
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/capture/png_file.h"

namespace {

// The reader's reason goes to stderr, so stdout carries only results. False makes the callers
// return 1, the same status as a difference, and only the stderr line tells the two apart.
bool ReadIndexed(const char* path, IndexedImage& image) {
  std::string error;
  if (ReadIndexedPng(path, image, error)) return true;
  std::fprintf(stderr, "capture_check: %s\n", error.c_str());
  return false;
}

bool ReadRgb(const char* path, RgbImage& image) {
  std::string error;
  if (ReadRgbPng(path, image, error)) return true;
  std::fprintf(stderr, "capture_check: %s\n", error.c_str());
  return false;
}

int Describe(const char* path) {
  IndexedImage image;
  if (!ReadIndexed(path, image)) return 1;
  std::printf("size %dx%d\n", image.width, image.height);
  // The set drops repeats and sorts, so each index is printed once, in ascending order, whatever
  // the order of the pixels.
  const std::set<int> used(image.pixels.begin(), image.pixels.end());
  std::printf("used");
  for (const int index : used) std::printf(" %d", index);
  std::printf("\n");
  for (const int index : used) {
    // The palette is flat, three bytes to an entry: index 15 starts at byte 45.
    std::printf("entry %d %d %d %d\n", index, image.palette[index * 3], image.palette[index * 3 + 1],
                image.palette[index * 3 + 2]);
  }
  return 0;
}

int Same(const char* a_path, const char* b_path) {
  IndexedImage a, b;
  if (!ReadIndexed(a_path, a) || !ReadIndexed(b_path, b)) return 1;
  // The loop below runs to the end of a's pixels and reads b at the same positions, so unequal
  // sizes have to return first.
  if (a.width != b.width || a.height != b.height) {
    std::printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  // The palettes are compared whole, so a difference in an entry that no pixel uses still fails,
  // with "0 pixels differ, and the palettes".
  if (differing != 0 || a.palette != b.palette) {
    std::printf("%zu pixels differ%s\n", differing, a.palette != b.palette ? ", and the palettes" : "");
    return 1;
  }
  return 0;
}

int SameRgb(const char* a_path, const char* b_path) {
  RgbImage a, b;
  if (!ReadRgb(a_path, a) || !ReadRgb(b_path, b)) return 1;
  if (a.width != b.width || a.height != b.height) {
    std::printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
    return 1;
  }
  size_t differing = 0;
  // One step is one pixel of three bytes, so a pixel that differs in two channels counts once.
  for (size_t i = 0; i < a.rgb.size(); i += 3) differing += std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0;
  if (differing != 0) {
    std::printf("%zu pixels differ\n", differing);
    return 1;
  }
  return 0;
}

int Enlargement(const char* indexed_path, const char* rgb_path) {
  IndexedImage indexed;
  RgbImage enlarged;
  if (!ReadIndexed(indexed_path, indexed) || !ReadRgb(rgb_path, enlarged)) return 1;
  const int width = enlarged.width, height = enlarged.height;
  const std::vector<uint8_t>& rgb = enlarged.rgb;
  std::printf("size %dx%d\n", width, height);
  // The size is printed before this check, so a failed run still shows what it was.
  if (width != 1600 || height != 1200) return 1;
  size_t differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiplying before dividing keeps the integer scaling exact; y / height alone would be 0
      // on every row. For a 320x200 picture, x = 7 gives 7 * 320 / 1600 = 1 and y = 13 gives 13 *
      // 200 / 1200 = 2, so the index is at 2 * 320 + 1 = 641.
      const int index = indexed.pixels[(y * indexed.height / height) * indexed.width + x * indexed.width / width];
      const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // Colours are compared, not indexes, so two entries of equal colour are interchangeable
      // here.
      differing += std::memcmp(pixel, &indexed.palette[index * 3], 3) != 0;
    }
  }
  if (differing != 0) {
    std::printf("%zu pixels differ from the indexed picture\n", differing);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "describe") == 0) return Describe(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "same") == 0) return Same(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "same-rgb") == 0) return SameRgb(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "enlargement") == 0) return Enlargement(argv[2], argv[3]);
  // An unknown command or a wrong number of arguments ends here with 2, apart from the 1 of a
  // failed comparison or read.
  std::fprintf(stderr, "usage: capture_check describe FILE | same FILE FILE | same-rgb FILE FILE | enlargement INDEXED RGB\n");
  return 2;
}
