// Numbered capture files, reserved by exclusive create.
#include "host/capture/capture_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/files_and_signals/output_file.h"
#include "host/shared/printable_text.h"

namespace {

// Enough to pass any number of names other runs take at the same time, without looping
// for ever on a folder that refuses every name.
constexpr int kMaxAttempts = 10000;

// An empty `dir` leaves the bare name, relative to the current directory; joining with "/" would
// point at the root.
std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The NUMBER of "PREFIX-NUMBER" + suffix, or -1.
int NumberOf(const std::string& name, const std::string& prefix, const std::string& suffix) {
  const std::string start = prefix + "-";
  // The `<=` demands at least one character between the dash and the suffix, and keeps the substr
  // length below from wrapping.
  if (name.size() <= start.size() + suffix.size() || name.compare(0, start.size(), start) != 0 ||
      !EndsWith(name, suffix)) {
    return -1;
  }
  const std::string digits = name.substr(start.size(), name.size() - start.size() - suffix.size());
  long value = 0;
  for (const char c : digits) {
    // With prefix "shot" and suffix ".png", "shot-0012.png" gives 12, while "shot-0001-4x3.png"
    // leaves "0001-4x3" and is refused here; it counts only under the suffix "-4x3.png".
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Larger numbers are ignored, which leaves room for the caller to add 1 and count on through
    // its attempts without overflowing int.
    if (value > INT_MAX / 2) return -1;
  }
  return static_cast<int>(value);
}

std::string NameFor(const std::string& prefix, int number, const std::string& suffix) {
  char digits[16];
  // Four digits are a minimum: 7 becomes "0007" and 12345 keeps its five digits.
  std::snprintf(digits, sizeof digits, "%04d", number);
  return prefix + "-" + digits + suffix;
}

}  // namespace

int HighestCaptureNumber(const std::string& dir, const std::string& prefix, const std::vector<std::string>& suffixes) {
  DIR* folder = opendir(dir.empty() ? "." : dir.c_str());
  if (folder == nullptr) return 0;
  int highest = 0;
  while (const dirent* entry = readdir(folder)) {
    // The highest number over all suffixes counts, so a new capture does not share a number with
    // an older one that has only some of these files.
    for (const std::string& suffix : suffixes) {
      const int number = NumberOf(entry->d_name, prefix, suffix);
      if (number > highest) highest = number;
    }
  }
  closedir(folder);
  return highest;
}

bool ReserveCaptureNames(const std::string& dir, const std::string& prefix, const std::vector<std::string>& suffixes,
                         int first, CaptureNames& names, std::string& error) {
  for (int number = first < 1 ? 1 : first, attempt = 0; attempt < kMaxAttempts; ++number, ++attempt) {
    CaptureNames taken;
    taken.number = number;
    bool name_in_use = false;
    for (const std::string& suffix : suffixes) {
      const std::string path = Join(dir, NameFor(prefix, number, suffix));
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) {
        // Saved first, because removing the files below can change errno.
        const int reason = errno;
        // Gives back the names already created for this number, so a number is held with all its
        // suffixes or not at all.
        ReleaseCaptureNames(taken);
        if (reason == EEXIST) {
          name_in_use = true;
          break;
        }
        error = "cannot write " + QuotedText(path) + ": " + std::strerror(reason);
        return false;
      }
      struct stat status {};
      fstat(fd, &status);
      close(fd);
      taken.paths.push_back(path);
      // Device and inode, taken from the descriptor that created the file, let OpenReservedCapture
      // tell whether the path still leads to the same file.
      taken.identities.push_back({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)});
    }
    if (!name_in_use) {
      // The caller's `names` changes only on success.
      names = taken;
      return true;
    }
  }
  error = "cannot write into " + dir + ": no free capture number from " + std::to_string(first);
  return false;
}

void ReleaseCaptureNames(const CaptureNames& names) {
  for (const std::string& path : names.paths) std::remove(path.c_str());
}

bool OpenReservedCapture(const CaptureNames& names, size_t index, OutputFile& file) {
  return file.OpenReserved(names.paths[index], names.identities[index].device, names.identities[index].inode);
}

bool MakeDirectories(const std::string& dir, std::string& error) {
  for (size_t end = 1; end <= dir.size(); ++end) {
    // Stops at each slash and at the end: "a/b" makes "a", then "a/b". Starting at 1 keeps the
    // leading slash of an absolute path from giving an empty part.
    if (end != dir.size() && dir[end] != '/') continue;
    const std::string part = dir.substr(0, end);
    if (mkdir(part.c_str(), 0777) == 0 || errno == EEXIST) continue;
    error = "cannot create " + QuotedText(part) + ": " + std::strerror(errno);
    return false;
  }
  // mkdir's EEXIST is also accepted for a plain file, so the last part is checked to be a folder.
  struct stat status;
  if (stat(dir.c_str(), &status) != 0) {
    error = "cannot write into " + QuotedText(dir) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    error = "cannot write into " + dir + ": it is not a folder";
    return false;
  }
  return true;
}

bool CaptureFolder::Reserve(const std::vector<std::string>& suffixes, CaptureNames& names, std::string& error) const {
  if (!MakeDirectories(dir_, error)) return false;
  // The scan only picks where to start; if another run takes that number meanwhile, the exclusive
  // create moves on to the next.
  return ReserveCaptureNames(dir_, prefix_, suffixes, HighestCaptureNumber(dir_, prefix_, suffixes) + 1, names, error);
}
