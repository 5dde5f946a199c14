// Glyph table files: exactly 4096 bytes, or a message that says what is wrong.
#include "host/common/glyph_table_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Reads into a local buffer and copies to `table` only after the read and the size have been
// checked, so a failure leaves the caller's table as it was.
bool ReadGlyphTableFile(const std::string& path, GlyphTable& table, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // One spare byte makes a longer file show: it reads as 4097 bytes, not 4096.
  uint8_t buffer[sizeof table.bytes + 1];
  const size_t size = std::fread(buffer, 1, sizeof buffer, file);
  const bool read_failed = std::ferror(file) != 0;
  // Saved before fseek and fclose can overwrite it.
  const int read_errno = errno;
  long total = static_cast<long>(size);
  // Only the message needs the full length.
  if (!read_failed && size == sizeof buffer && std::fseek(file, 0, SEEK_END) == 0) total = std::ftell(file);
  std::fclose(file);
  if (read_failed) {
    error = "cannot read " + path + ": " + std::strerror(read_errno);
    return false;
  }
  if (size != sizeof table.bytes) {
    error = path + " holds " + std::to_string(total) + " bytes; a glyph table is exactly 4096 (256 glyphs x 16 rows)";
    return false;
  }
  std::memcpy(table.bytes, buffer, sizeof table.bytes);
  return true;
}
