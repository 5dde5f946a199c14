// Where a path leads once the symlinks at its end are followed: the folder and name a write
// reaches, and an identity that tells two names of one file apart from two files.
#pragma once

#include <sys/types.h>

#include <string>

struct PathTarget {
  std::string dir;   // "." for a bare name
  std::string name;  // never empty, "." or ".."
};

// Follows the path's last component while it is a symlink (dangling ones too, as open() with
// O_CREAT does). A link in a sticky world-writable folder (/tmp) is followed only where the
// kernel's protected-symlink rule would follow it: when it belongs to the user or to the
// folder's owner, so another user cannot plant one there. False with the errno value in
// `error_number`: ELOOP after 40 links, EISDIR for a path that ends in "/", "." or "..",
// kErrorPlantedLink for a link that rule refuses, or what lstat or readlink gave.
bool ResolveTarget(const std::string& path, PathTarget& target, int& error_number);

// Not an errno value: a link another user made in a sticky world-writable folder.
constexpr int kErrorPlantedLink = -1;
// The words for an error number of ResolveTarget.
std::string ResolveErrorReason(int error_number);

// The folder part of a path: what comes before its last slash ("." for a bare name).
std::string FolderOf(const std::string& path);

// The absolute path a folder path will name once its missing parts are created as folders:
// what exists is resolved through its links, "." and ".." then taken as the kernel takes
// them ("fr/../fr/." and "./fr" are one folder, whether fr exists yet or not). "" when the
// working folder cannot be found.
std::string FolderPathAsItWillBe(const std::string& path);

struct FilePlace {
  bool known = false;   // the path, or the folder it would be created in, exists
  bool exists = false;  // the file itself exists: dev/ino are its own
  mode_t type = 0;      // S_IFREG, S_IFDIR, ... when it exists
  dev_t dev = 0;        // of the file, or of its folder when it does not exist yet
  ino_t ino = 0;
  std::string name;  // when it does not exist yet: the name it gets in that folder
};

// The place of a file or folder named by `path` (symlinks followed, a trailing "/" ignored).
FilePlace PlaceOf(const std::string& path);
// The place of an open descriptor (standard output, for one).
FilePlace PlaceOfDescriptor(int fd);

// True when both are known and are one file: the same inode, or the same new name in the
// same folder.
bool SamePlace(const FilePlace& a, const FilePlace& b);
