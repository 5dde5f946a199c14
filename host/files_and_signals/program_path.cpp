// The PATH search for outside programs (ffmpeg).
#include "host/files_and_signals/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string directories = path != nullptr ? path : "";
  size_t start = 0;
  while (start <= directories.size()) {
    size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start);
    if (candidate.empty()) candidate = ".";
    candidate += "/" + program;
    // As a shell's search does: a folder or a file without execute permission is passed over.
    struct stat status;
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}
