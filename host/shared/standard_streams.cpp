// Standard streams through stdio, with the first write error kept.
#include "host/shared/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int g_output_error = 0;

void NoteFailure() {
  if (errno == EINTR) {  // a signal came while a reader was slow: the run handles the signal
    std::clearerr(stdout);
    return;
  }
  if (g_output_error == 0) g_output_error = errno != 0 ? errno : EIO;
}

}  // namespace

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void WriteStandardOutput(const char* text, size_t size) {
  if (g_output_error != 0 || size == 0) return;
  errno = 0;
  if (std::fwrite(text, 1, size, stdout) != size) NoteFailure();
}

void FlushStandardOutput() {
  if (g_output_error != 0) return;
  errno = 0;
  if (std::fflush(stdout) != 0) NoteFailure();
}

int StandardOutputError() { return g_output_error; }
