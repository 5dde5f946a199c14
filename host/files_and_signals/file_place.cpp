// Path resolution with lstat and readlink; identities with stat.
#include "host/files_and_signals/file_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path

}  // namespace

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ResolveTarget(const std::string& path, PathTarget& target, int& error_number) {
  std::string current = path;
  for (int links = 0;; ++links) {
    if (current.empty()) {
      error_number = ENOENT;
      return false;
    }
    const size_t slash = current.rfind('/');
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      error_number = EISDIR;
      return false;
    }
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        error_number = errno;
        return false;
      }
    } else if (S_ISLNK(status.st_mode)) {
      if (links == kMaxLinks) {
        error_number = ELOOP;
        return false;
      }
      std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
      const ssize_t length = readlink(current.c_str(), link.data(), link.size());
      if (length < 0) {
        error_number = errno;
        return false;
      }
      const std::string destination(link.data(), static_cast<size_t>(length));
      if (destination.empty()) {
        error_number = ENOENT;
        return false;
      }
      current = destination[0] == '/' ? destination : FolderOf(current) + "/" + destination;
      continue;
    }
    target.dir = FolderOf(current);
    target.name = name;
    return true;
  }
}

FilePlace PlaceOf(const std::string& named) {
  std::string path = named;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  FilePlace place;
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    place.known = place.exists = true;
    place.type = status.st_mode & S_IFMT;
    place.dev = status.st_dev;
    place.ino = status.st_ino;
    return place;
  }
  PathTarget target;
  int error_number = 0;
  if (!ResolveTarget(path, target, error_number) || stat(target.dir.c_str(), &status) != 0) return place;
  place.known = true;
  place.dev = status.st_dev;
  place.ino = status.st_ino;
  place.name = target.name;
  return place;
}

FilePlace PlaceOfDescriptor(int fd) {
  FilePlace place;
  struct stat status;
  if (fstat(fd, &status) != 0) return place;
  place.known = place.exists = true;
  place.type = status.st_mode & S_IFMT;
  place.dev = status.st_dev;
  place.ino = status.st_ino;
  return place;
}

bool SamePlace(const FilePlace& a, const FilePlace& b) {
  if (!a.known || !b.known || a.exists != b.exists) return false;
  return a.dev == b.dev && a.ino == b.ino && a.name == b.name;
}
