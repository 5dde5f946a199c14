// Fuzzes the glyph-table reader with files of any bytes: exactly 4096 bytes read as the
// table, byte for byte; any other file is refused with a one-line message naming the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/scratch_folder.h"
#include "host/run/glyph_table_file.h"

namespace {

[[noreturn]] void Violation(const char* what, size_t size, const std::string& error) {
  std::fprintf(stderr, "violation: %s (a file of %zu bytes; message \"%s\")\n", what, size, error.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFolder() + "/table.bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(("cannot write " + path).c_str());
    std::abort();
  }
  static GlyphTable table;
  std::string error;
  const bool read = ReadGlyphTableFile(path, table, error);
  if (size == sizeof table.bytes) {
    if (!read) Violation("a 4096-byte file refused", size, error);
    if (std::memcmp(table.bytes, data, size) != 0) Violation("the table differs from the file", size, error);
    return 0;
  }
  if (read) Violation("a file that is not 4096 bytes accepted", size, error);
  if (error.find(path) == std::string::npos) Violation("the message does not name the file", size, error);
  if (error.find('\n') != std::string::npos) Violation("the message is more than one line", size, error);
  return 0;
}
