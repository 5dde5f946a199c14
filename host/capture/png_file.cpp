// PNG reading and writing with libpng.
#include "host/capture/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/files_and_signals/output_file.h"
#include "host/shared/printable_text.h"

namespace {

// Encodes pixel buffers to PNG and decodes PNGs back into caller-owned images, with libpng's error
// jumps turned into return values. The writing functions first check that the buffer sizes match
// the dimensions, then describe the pixels in a PngWrite, which only borrows them, so the caller's
// image must outlive the call. Those taking a path also open, commit or discard the output, while
// those taking an open file leave that to the caller. Reading runs the other way: a lambda for the
// wanted format is called once libpng has parsed the header, and fills the image row by row.
struct PngWrite {
  int width, height;
  int color_type;
  const uint8_t* rows;
  int row_bytes;
  const std::vector<uint8_t>* palette;
};

// libpng's errors end the encoding quietly (its default prints "libpng error: ..." beside
// our own line); the message is kept for that line.
struct PngErrors {
  char message[128] = {};
};

// libpng requires that an error handler never returns, so this jumps back to the setjmp in
// EncodePng. The message is copied first, cut to 127 characters if longer, because EncodeInto
// reads it after libpng's state is destroyed.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// A refused write becomes a libpng error, which stops the encoding at that point. The text "write
// failed" is only a fallback, as EncodeInto prefers the file's own error.
void WriteToOutput(png_structp png, png_bytep data, size_t size) {
  if (!static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, size)) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// The libpng calls alone, so that nothing but libpng's state lives across its longjmp.
bool EncodePng(OutputFile& file, const PngWrite& image, PngErrors& errors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // setjmp gives 0 at first and 1 when OnPngError jumps back, so failed creation and later errors
  // share this cleanup. Both pointers are set before setjmp and left alone until they are
  // destroyed, which keeps their values defined after the jump.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, WriteToOutput, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               image.color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  if (image.palette != nullptr) {
    // Reads 768 palette bytes unchecked, entry 255 being bytes 765 to 767; IsWellFormed has made
    // sure they are there.
    for (int i = 0; i < 256; ++i) {
      colours[i] = {(*image.palette)[i * 3], (*image.palette)[i * 3 + 1], (*image.palette)[i * 3 + 2]};
    }
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.rows + static_cast<size_t>(y) * image.row_bytes));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodeInto(OutputFile& file, const PngWrite& image, std::string& error) {
  PngErrors errors;
  if (EncodePng(file, image, errors)) return true;
  // The output's own error comes first, since it holds the real cause of a failed write; libpng's
  // message serves when the file itself reports nothing.
  error =
      !file.error().empty() ? file.error() : "cannot write " + QuotedText(file.path()) + ": libpng: " + errors.message;
  return false;
}

bool WritePng(const std::string& path, const PngWrite& image, std::string& error) {
  OutputFile file;
  // The order matters: the commit is reached only after a complete encoding, and any failure
  // discards the output.
  if (!file.Open(path) || !EncodeInto(file, image, error) || !file.Commit()) {
    // EncodeInto has already set its text; a failed Open or Commit leaves it in the file. A text
    // that was in `error` beforehand is kept.
    if (error.empty()) error = file.error();
    file.Discard();
    return false;
  }
  return true;
}

// One byte per pixel makes the row length equal to the width.
PngWrite IndexedWrite(const IndexedImage& image) {
  return {image.width, image.height, PNG_COLOR_TYPE_PALETTE, image.pixels.data(), image.width, &image.palette};
}

// EncodePng indexes both vectors without bounds checks and relies on this: a 320x200 image needs
// exactly 64000 pixel bytes and 768 palette bytes.
bool IsWellFormed(const IndexedImage& image) {
  return image.palette.size() == 768 && image.pixels.size() == static_cast<size_t>(image.width) * image.height;
}

// Three bytes a pixel for exactly width x height pixels; libpng would read past a shorter vector.
bool IsWellFormedRgb(int width, int height, const std::vector<uint8_t>& rgb) {
  return width > 0 && height > 0 && rgb.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
}

}  // namespace

bool EncodeIndexedPng(OutputFile& file, const IndexedImage& image, std::string& error) {
  if (!IsWellFormed(image)) {
    error = "bad image for " + file.path();
    return false;
  }
  return EncodeInto(file, IndexedWrite(image), error);
}

bool EncodeRgbPng(OutputFile& file, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
  if (!IsWellFormedRgb(width, height, rgb)) {
    error = "bad image for " + file.path();
    return false;
  }
  return EncodeInto(file, {width, height, PNG_COLOR_TYPE_RGB, rgb.data(), width * 3, nullptr}, error);
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
  if (!IsWellFormed(image)) {
    error = "bad image for " + QuotedText(path);
    return false;
  }
  return WritePng(path, IndexedWrite(image), error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb, std::string& error) {
  if (!IsWellFormedRgb(width, height, rgb)) {
    error = "bad image for " + QuotedText(path);
    return false;
  }
  return WritePng(path, {width, height, PNG_COLOR_TYPE_RGB, rgb.data(), width * 3, nullptr}, error);
}

namespace {

// kWrongFormat is the lambda's own refusal of a readable PNG; kFailed covers setup failures and
// libpng errors.
enum class Decoded { kOk, kWrongFormat, kFailed };

// libpng's header read, then `decode`, under libpng's error jump.
template <typename Decode>
Decoded DecodePng(FILE* file, Decode& decode) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // An error inside `decode` also lands here, skipping the destructors of its locals. Keep only
  // plain values there, as both lambdas do; their vectors belong to the caller's image.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded::kFailed;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const Decoded result = decode(png, info);
  // Reads what follows the pixel data, so only after every row has been taken. An error here still
  // gives kFailed, although the image is already filled.
  if (result == Decoded::kOk) png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

template <typename Decode>
bool ReadPng(const std::string& path, Decode decode, const char* wrong_format, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read " + QuotedText(path) + ": " + std::strerror(errno);
    return false;
  }
  // libpng's jump ends inside DecodePng, so the file is closed whatever the result.
  const Decoded result = DecodePng(file, decode);
  std::fclose(file);
  if (result == Decoded::kWrongFormat) error = path + " " + wrong_format;
  if (result == Decoded::kFailed) error = "cannot decode " + QuotedText(path);
  return result == Decoded::kOk;
}

}  // namespace

bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error) {
  const auto decode = [&image](png_structp png, png_infop info) {
    // No conversions are requested, so rows arrive as stored; at 8 bits each index fills one byte,
    // matching the row stride below.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
      return Decoded::kWrongFormat;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // A PNG may hold fewer than 256 colours. With 16, bytes 0 to 47 are filled and the other 720
    // stay black, so the palette keeps its fixed size.
    image.palette.assign(768, 0);
    for (int i = 0; i < count && i < 256; ++i) {
      image.palette[i * 3] = colours[i].red;
      image.palette[i * 3 + 1] = colours[i].green;
      image.palette[i * 3 + 2] = colours[i].blue;
    }
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
      png_read_row(png, &image.pixels[static_cast<size_t>(y) * image.width], nullptr);
    return Decoded::kOk;
  };
  return ReadPng(path, decode, "is not an 8-bit indexed PNG", error);
}

bool ReadRgbPng(const std::string& path, RgbImage& image, std::string& error) {
  const auto decode = [&image](png_structp png, png_infop info) {
    // These conversions must be requested before png_read_update_info, after which libpng reports
    // the row layout they produce.
    png_set_palette_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // The buffer is sized for three bytes a pixel, so any other row length is refused before
    // libpng writes into it; a 320-pixel row must be 960 bytes.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(image.width) * 3) return Decoded::kWrongFormat;
    image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
    for (int y = 0; y < image.height; ++y) {
      png_read_row(png, &image.rgb[static_cast<size_t>(y) * image.width * 3], nullptr);
    }
    return Decoded::kOk;
  };
  return ReadPng(path, decode, "is not a PNG that reads as 8-bit RGB", error);
}
