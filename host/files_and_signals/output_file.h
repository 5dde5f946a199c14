// Every file the hosts write goes through an OutputFile, so that a run replaces nothing it
// was not asked to and leaves no half-written file:
// - a regular file, new or existing, is written to a temporary created exclusively
//   (O_EXCL, O_NOFOLLOW) under an unpredictable name in the target's own folder, and renamed
//   onto the target once complete; a file that exists keeps its permission bits, and its
//   owner and group where the user may set them; a new one gets 0666 less the umask;
// - a file with more than one name (hard links) is refused: a new file would part them;
// - a symlink is followed: the file it leads to gets the new content, the link stays; in a
//   sticky world-writable folder only one of the user's or of the folder's owner;
// - an existing device, FIFO or socket is written to directly, so /dev/null and FIFOs work
//   as sinks (a FIFO is opened as the shell opens one: it waits for its reader);
// - a folder, a file the user may not write, or one the rename could not replace (another
//   user's file in a sticky folder) is refused when the output is opened.
// Writes are buffered; the first that fails (a full disk) is reported at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stat;

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Prepares writing to `path` as above; false with the reason in error().
  bool Open(const std::string& path);
  // Prepares writing to a file reserved before (the capture folder's numbered names): it
  // must still be that regular file (device and inode), not followed if it became a link.
  bool OpenReserved(const std::string& path, uint64_t device, uint64_t inode);

  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Hands the buffered bytes to the system.
  bool Flush();
  // Completes the file: the last writes, then the rename onto the target.
  bool Commit();
  // Removes what was written (nothing of a sink); the target stays as it was.
  void Discard();

  bool is_open() const { return fd_ >= 0; }
  // The open descriptor, for a child process that writes the file itself (after Flush).
  int descriptor() const { return fd_; }
  // True for a device, FIFO or socket written to directly.
  bool is_sink() const { return sink_; }
  // The path as given, for messages.
  const std::string& path() const { return path_; }
  // "cannot write PATH: reason" of the first failure.
  const std::string& error() const { return error_; }

  // Whether Open(path) would succeed, without leaving anything behind or opening a sink
  // (a FIFO's reader would see an empty stream); false with the reason in `error`.
  static bool CheckWritable(const std::string& path, std::string& error);

 private:
  bool OpenTarget(const std::string& path, bool probe_only);
  bool Fail(int error_number);
  bool Fail(const std::string& reason);
  bool OpenSink(bool fifo);
  // With the existing file's status, the temporary gets its owner, group and permissions.
  bool CreateTemporary(const std::string& name, const struct stat* existing);
  void CloseAll();

  std::string path_;
  std::string error_;
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string name_;       // the target's name in its folder
  std::string temporary_;  // the temporary's name in that folder; empty for a sink
  bool sink_ = false;
  bool failed_ = false;
  int cleanup_slot_ = -1;
  std::vector<uint8_t> buffer_;
};
