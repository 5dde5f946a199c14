// Path resolution with lstat and readlink; identities with stat.
#include "host/files_and_signals/file_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// Gives paths a form in which they can be compared or opened. ResolveTarget follows links at the
// end of a path by hand, so that each one can be counted and checked before it is followed.
// PlaceOf asks stat first and needs ResolveTarget only when that fails, to describe a file by its
// future folder and name; SamePlace then compares such results. FolderPathAsItWillBe works on text
// instead, walking from the root and restarting at each link.
constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path

// The kernel's fs.protected_symlinks rule, which applies to root too.
bool MayFollowLink(const std::string& link, const struct stat& link_status) {
  struct stat folder;
  if (stat(FolderOf(link).c_str(), &folder) != 0) return true;  // the open that follows will say why
  const bool shared_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  // For user 1000 in a /tmp owned by root, links of 1000 and of root pass and one of user 1001 is
  // refused.
  return !shared_sticky || link_status.st_uid == geteuid() || link_status.st_uid == folder.st_uid;
}

}  // namespace

std::string ResolveErrorReason(int error_number) {
  // Tested first because strerror has no words for this value.
  if (error_number == kErrorPlantedLink) {
    return "it leads through a link that another user made in a folder anyone may write to (with the sticky "
           "bit), so it is not followed";
  }
  return std::strerror(error_number);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ResolveTarget(const std::string& path, PathTarget& target, int& error_number) {
  std::string current = path;
  // `links` is the number followed so far, so the 40th link is still followed and the 41st gives
  // ELOOP.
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
      // A missing name is a valid target, one still to be created. ENOENT also covers a missing
      // folder, so success here does not prove that target.dir exists.
      if (errno != ENOENT) {
        error_number = errno;
        return false;
      }
    } else if (S_ISLNK(status.st_mode)) {
      if (links == kMaxLinks) {
        error_number = ELOOP;
        return false;
      }
      if (!MayFollowLink(current, status)) {
        error_number = kErrorPlantedLink;
        return false;
      }
      // Some file systems, /proc for one, report size 0 for a link, hence the PATH_MAX fallback.
      std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
      const ssize_t length = readlink(current.c_str(), link.data(), link.size());
      if (length < 0) {
        error_number = errno;
        return false;
      }
      // readlink writes no terminating null, so the length it returned sets the end.
      const std::string destination(link.data(), static_cast<size_t>(length));
      if (destination.empty()) {
        error_number = ENOENT;
        return false;
      }
      // Relative text counts from the link's own folder: "a/b" leading to "c" becomes "a/c".
      current = destination[0] == '/' ? destination : FolderOf(current) + "/" + destination;
      continue;
    }
    // Links among the folder parts stay in target.dir; the kernel follows them when it is used.
    target.dir = FolderOf(current);
    target.name = name;
    return true;
  }
}

FilePlace PlaceOf(const std::string& named) {
  // ResolveTarget refuses a path that ends in a slash, so "out/" becomes "out"; a lone "/" stays.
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
  // The place stays unknown if the link cannot be resolved or the folder is missing, and SamePlace
  // then matches it with nothing.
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
  // With the name left empty as in PlaceOf, a descriptor compares equal to a path that leads to
  // the same inode.
  place.known = place.exists = true;
  place.type = status.st_mode & S_IFMT;
  place.dev = status.st_dev;
  place.ino = status.st_ino;
  return place;
}

bool SamePlace(const FilePlace& a, const FilePlace& b) {
  // An existing folder and a new file inside it carry the same dev and ino, so `exists` has to
  // agree too.
  if (!a.known || !b.known || a.exists != b.exists) return false;
  return a.dev == b.dev && a.ino == b.ino && a.name == b.name;
}

namespace {

// An absolute path without links in its existing part; `links` counts those followed so far.
std::string ResolveFolderPath(const std::string& path, int links) {
  // Holds "/part" pieces without a trailing slash, empty for the root: "/a/./b/../c" goes through
  // "/a", "/a/b" and "/a" to "/a/c".
  std::string resolved;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {  // `resolved` holds no link, so its parent is what the kernel reaches
      const size_t slash = resolved.rfind('/');
      // At the root this stays empty, so ".." cannot climb above it.
      resolved = slash == std::string::npos ? "" : resolved.substr(0, slash);
      continue;
    }
    const std::string next = resolved + "/" + part;
    struct stat status;
    // Once the limit is reached, links are kept as plain parts, which ends the recursion for links
    // that form a loop.
    if (links < kMaxLinks && lstat(next.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      std::vector<char> link(static_cast<size_t>(status.st_size > 0 ? status.st_size : PATH_MAX) + 1);
      const ssize_t length = readlink(next.c_str(), link.data(), link.size());
      if (length > 0) {  // the link's text takes the part's place, and the rest follows it
        const std::string text(link.data(), static_cast<size_t>(length));
        // After the last part `start` is one past the size, where substr would throw.
        const std::string rest = start <= path.size() ? path.substr(start) : "";
        // With "/a/l" leading to "b", "/a/l/x" restarts as "/a/b/x", so links within the new text
        // are resolved too.
        return ResolveFolderPath((text[0] == '/' ? text : resolved + "/" + text) + "/" + rest, links + 1);
      }
    }
    resolved = next;
  }
  return resolved.empty() ? "/" : resolved;
}

}  // namespace

std::string FolderPathAsItWillBe(const std::string& path) {
  if (!path.empty() && path[0] == '/') return ResolveFolderPath(path, 0);
  std::vector<char> cwd(PATH_MAX);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return "";
  return ResolveFolderPath(std::string(cwd.data()) + "/" + path, 0);
}
