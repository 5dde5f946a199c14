// 8-bit indexed PNG files through libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OutputFile;

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;   // width * height palette indexes
  std::vector<uint8_t> palette;  // 256 RGB triples, 8 bits each
};

// Writes through an OutputFile (a temporary renamed into place), so a failure leaves no
// partial file; false with "cannot write PATH: reason" in `error`.
bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error);
// Encodes into an open output without completing it (the caller commits).
bool EncodeIndexedPng(OutputFile& file, const IndexedImage& image, std::string& error);
bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error);

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, 8 bits each
};

// Reads any PNG as 8-bit RGB (palettes expanded, alpha and 16-bit depth stripped).
bool ReadRgbPng(const std::string& path, RgbImage& image, std::string& error);

// Writes an 8-bit RGB PNG (width * height * 3 bytes), also through an OutputFile.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);
bool EncodeRgbPng(OutputFile& file, int width, int height, const std::vector<uint8_t>& rgb, std::string& error);
