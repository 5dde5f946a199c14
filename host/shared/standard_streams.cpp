// Standard streams through stdio, with the first write error kept.
#include "host/shared/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/shared/printable_text.h"

namespace {

int g_output_error = 0;
bool g_output_closed = false;  // descriptor 1 was closed when the process started
std::string g_lost;            // the first bytes that could not be written
std::string g_unflushed;       // the first bytes written since the last flush

constexpr size_t kLostShown = 60;

void KeepStart(std::string& kept, const char* text, size_t size) {
  if (kept.size() > kLostShown) return;
  kept.append(text, std::min(size, kLostShown + 1 - kept.size()));
}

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
    if (fd == 1) g_output_closed = true;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

void WriteStandardOutput(const char* text, size_t size) {
  if (size == 0) return;
  if (g_output_closed && g_output_error == 0) g_output_error = EBADF;
  if (g_output_error != 0) {
    KeepStart(g_lost, text, size);
    return;
  }
  errno = 0;
  KeepStart(g_unflushed, text, size);
  if (std::fwrite(text, 1, size, stdout) != size) NoteFailure();
  if (g_output_error != 0) g_lost = g_unflushed;
}

void FlushStandardOutput() {
  if (g_output_error != 0) return;
  errno = 0;
  if (std::fflush(stdout) != 0) NoteFailure();
  if (g_output_error != 0) g_lost = g_unflushed;
  g_unflushed.clear();
}

int StandardOutputError() { return g_output_error; }

std::string StandardOutputProblem() {
  std::string problem = std::string("cannot write to standard output: ") +
                        (g_output_closed ? "it is closed" : std::strerror(g_output_error));
  if (g_lost.empty()) return problem;
  // The lost text's first line, cut where it is long.
  const size_t line_end = g_lost.find('\n');
  std::string shown = g_lost.substr(0, std::min(line_end, kLostShown));
  if (shown.size() < g_lost.size() && line_end > kLostShown) shown += "...";
  return problem + "; lost: " + QuotedText(shown);
}
