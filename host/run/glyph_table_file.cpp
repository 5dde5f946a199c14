// Glyph table files: exactly 4096 bytes, or a message that says what is wrong.
#include "host/run/glyph_table_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files_and_signals/stop_signals.h"
#include "host/shared/printable_text.h"

namespace {

std::string KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

constexpr int kWriterPollMs = 50;  // how often a pipe whose writer is silent is looked at again

// Reads up to `size` bytes, as many as the file gives before its end; -1 on an error, and
// with errno EINTR once a stop signal is pending (a pipe's writer may never write).
ssize_t ReadUpTo(int fd, uint8_t* buffer, size_t size) {
  size_t total = 0;
  while (total < size) {
    if (PendingStopStatus() != 0) {
      errno = EINTR;
      return -1;
    }
    const ssize_t got = read(fd, buffer + total, size - total);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      pollfd readable = {fd, POLLIN, 0};
      poll(&readable, 1, kWriterPollMs);
      continue;
    }
    if (got < 0) return -1;
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

}  // namespace

bool ReadGlyphTableFile(const std::string& path, GlyphTable& table, std::string& error) {
  const std::string expected = "a glyph table is exactly 4096 bytes (256 glyphs x 16 rows)";
  // Not blocking: a FIFO without a writer must not hold the start-up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + QuotedText(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = "cannot read " + QuotedText(path) + ": " + std::strerror(errno);
    close(fd);
    return false;
  }
  // A regular file, or a pipe (such as the shell's <(...)), which is read up to one byte
  // past a table; devices like /dev/zero never end and are refused.
  const bool pipe = S_ISFIFO(status.st_mode);
  if (!S_ISREG(status.st_mode) && !pipe) {
    error = QuotedText(path) + " is " + KindOfFile(status.st_mode) + "; " + expected;
    close(fd);
    return false;
  }
  if (!pipe && status.st_size > static_cast<off_t>(sizeof table.bytes)) {
    error = QuotedText(path) + " holds " + std::to_string(status.st_size) + " bytes; " + expected;
    close(fd);
    return false;
  }
  uint8_t buffer[sizeof table.bytes + 1];
  const ssize_t size = ReadUpTo(fd, buffer, sizeof buffer);
  const int read_errno = errno;
  close(fd);
  if (size < 0) {
    error = "cannot read " + QuotedText(path) + ": " + std::strerror(read_errno);
    return false;
  }
  if (size > static_cast<ssize_t>(sizeof table.bytes)) {
    error = QuotedText(path) + (pipe ? " gives" : " holds") + " more than 4096 bytes; " + expected;
    return false;
  }
  if (size != static_cast<ssize_t>(sizeof table.bytes)) {
    error = QuotedText(path) + (pipe ? " gives " : " holds ") + std::to_string(size) + " bytes; " + expected;
    return false;
  }
  std::memcpy(table.bytes, buffer, sizeof table.bytes);
  return true;
}
