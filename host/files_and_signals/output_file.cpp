// Output files: exclusive temporaries renamed into place, sinks written through.
#include "host/files_and_signals/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "host/files_and_signals/file_place.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/files_and_signals/temporary_files.h"
#include "host/shared/printable_text.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
// What a temporary keeps of the target's name, leaving room within the 255 bytes of a name.
constexpr size_t kNameBytesKept = 200;
constexpr size_t kRandomLetters = 12;  // 71 bits: nobody guesses the name in advance
constexpr int kTemporaryAttempts = 100;
// Rounds of resolving the target again when a symlink appears at it between the checks.
constexpr int kResolveRounds = 8;
constexpr int kReaderPollMs = 50;  // how often a FIFO without a reader is tried again

std::string RandomLetters(size_t count) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomLetters];
  if (count > sizeof bytes) count = sizeof bytes;
  if (getentropy(bytes, count) != 0) {
    std::random_device device;
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(device());
  }
  std::string letters;
  for (size_t i = 0; i < count; ++i) letters += kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
  return letters;
}

int OpenFolder(const std::string& dir) {
#ifdef O_PATH
  return open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this == &other) return *this;
  Discard();
  path_ = std::move(other.path_);
  error_ = std::move(other.error_);
  dir_fd_ = std::exchange(other.dir_fd_, -1);
  fd_ = std::exchange(other.fd_, -1);
  name_ = std::move(other.name_);
  temporary_ = std::move(other.temporary_);
  sink_ = std::exchange(other.sink_, false);
  failed_ = std::exchange(other.failed_, false);
  cleanup_slot_ = std::exchange(other.cleanup_slot_, -1);
  buffer_ = std::move(other.buffer_);
  other.buffer_.clear();
  return *this;
}

bool OutputFile::Fail(int error_number) { return Fail(ResolveErrorReason(error_number)); }

bool OutputFile::Fail(const std::string& reason) {
  if (!failed_) error_ = "cannot write " + QuotedText(path_) + ": " + reason;
  failed_ = true;
  return false;
}

bool OutputFile::Open(const std::string& path) { return OpenTarget(path, false); }

bool OutputFile::CheckWritable(const std::string& path, std::string& error) {
  OutputFile probe;
  const bool writable = probe.OpenTarget(path, true);
  probe.Discard();
  error = probe.error_;
  return writable;
}

bool OutputFile::OpenTarget(const std::string& path, bool probe_only) {
  Discard();
  *this = OutputFile();
  path_ = path;
  // A sink is opened by its path, through any links: /dev/stdout leads through a link whose
  // text ("pipe:[...]") names no file, and a device needs no folder of its own.
  struct stat followed;
  if (stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
    PathTarget ignored;
    int error_number = 0;
    if (!ResolveTarget(path, ignored, error_number) && error_number == kErrorPlantedLink) return Fail(error_number);
    if (access(path.c_str(), W_OK) != 0) return Fail(errno);
    return probe_only || OpenSink(S_ISFIFO(followed.st_mode));
  }
  for (int round = 0; round < kResolveRounds; ++round) {
    PathTarget target;
    int error_number = 0;
    if (!ResolveTarget(path, target, error_number)) return Fail(error_number);
    dir_fd_ = OpenFolder(target.dir);
    if (dir_fd_ < 0) return Fail(errno);
    struct stat status;
    if (fstatat(dir_fd_, target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return Fail(errno);
      return CreateTemporary(target.name, nullptr);
    }
    if (S_ISLNK(status.st_mode)) {  // it became one since it was resolved: resolve again
      close(dir_fd_);
      dir_fd_ = -1;
      continue;
    }
    if (S_ISDIR(status.st_mode)) return Fail(EISDIR);
    if (faccessat(dir_fd_, target.name.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
    if (!S_ISREG(status.st_mode)) return probe_only || OpenSink(S_ISFIFO(status.st_mode));
    struct stat folder;
    if (fstat(dir_fd_, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && geteuid() != 0 &&
        status.st_uid != geteuid() && folder.st_uid != geteuid()) {
      return Fail("it belongs to another user in a folder with the sticky bit, so it cannot be replaced");
    }
    if (status.st_nlink > 1) {
      return Fail("it has " + std::to_string(status.st_nlink) +
                  " names (hard links), which a new file in its place would part, so it is not replaced");
    }
    return CreateTemporary(target.name, &status);
  }
  return Fail(ELOOP);
}

bool OutputFile::OpenSink(bool fifo) {
  // A FIFO without a reader: wait for one as the shell does, looking at the stop signals
  // in between (a blocking open would not see one that came just before it).
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0);
  for (;;) {
    const int fd = open(path_.c_str(), flags);
    if (fd >= 0) {
      fd_ = fd;
      break;
    }
    if (PendingStopStatus() != 0) return Fail(EINTR);
    if (errno == ENXIO && fifo) {
      poll(nullptr, 0, kReaderPollMs);
      continue;
    }
    if (errno != EINTR) return Fail(errno);
  }
  if (fifo) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  sink_ = true;
  return true;
}

bool OutputFile::CreateTemporary(const std::string& name, const struct stat* existing) {
  const std::string prefix = "." + name.substr(0, kNameBytesKept) + ".";
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string temporary = prefix + RandomLetters(kRandomLetters) + ".partial";
    // A crash signal between the creation and the note would leave the temporary behind.
    const CrashSignalsHeld held;
    const int fd = openat(dir_fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    const int cleanup_slot = RememberTemporary(dir_fd_, temporary.c_str());
    if (existing != nullptr) {
      // The owner and group stay where the user may set them (root: always; others: a group
      // of theirs, else the temporary keeps the user's own); the permissions after, as a
      // change of owner clears set-id bits.
      if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
          fchown(fd, existing->st_uid, existing->st_gid) != 0) {
        const int group_only = fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
        static_cast<void>(group_only);
      }
      fchmod(fd, existing->st_mode & 0777);
    }
    fd_ = fd;
    name_ = name;
    temporary_ = temporary;
    cleanup_slot_ = cleanup_slot;
    return true;
  }
  return Fail(EEXIST);
}

bool OutputFile::OpenReserved(const std::string& path, uint64_t device, uint64_t inode) {
  Discard();
  *this = OutputFile();
  path_ = path;
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  dir_fd_ = OpenFolder(FolderOf(path));
  if (dir_fd_ < 0) return Fail(errno);
  struct stat status;
  if (fstatat(dir_fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
  if (!S_ISREG(status.st_mode) || status.st_dev != device || status.st_ino != inode) {
    return Fail("it was replaced since its name was reserved");
  }
  return CreateTemporary(name, &status);
}

bool OutputFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return failed_ ? false : Fail(EBADF);
  if (buffer_.size() + size > kBufferBytes) {
    if (!Flush()) return false;
    if (size >= kBufferBytes) {
      buffer_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
      return Flush();
    }
  }
  buffer_.insert(buffer_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return true;
}

bool OutputFile::Flush() {
  if (fd_ < 0 || failed_) return failed_ ? false : Fail(EBADF);
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0) {
      // A signal while a FIFO's reader is slow: go on, unless the run is to stop.
      if (errno == EINTR && PendingStopStatus() == 0) continue;
      return Fail(errno);
    }
    if (written == 0) return Fail(EIO);
    // A blocking write comes back short only when a signal broke in: one that stops the run
    // must not wait for a reader that may never read.
    if (static_cast<size_t>(written) < buffer_.size() - done && PendingStopStatus() != 0) return Fail(EINTR);
    done += static_cast<size_t>(written);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::Commit() {
  if (fd_ < 0 || failed_ || !Flush()) {
    const bool was_failed = failed_;
    Discard();
    return was_failed ? false : Fail(EBADF);
  }
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && errno != EINTR) {  // a file system that reports a full disk only here
    const int reason = errno;
    Discard();
    return Fail(reason);
  }
  if (!sink_ && renameat(dir_fd_, temporary_.c_str(), dir_fd_, name_.c_str()) != 0) {
    const int reason = errno;
    Discard();
    return Fail(reason);
  }
  ForgetTemporary(cleanup_slot_);
  cleanup_slot_ = -1;
  temporary_.clear();
  CloseAll();
  return true;
}

void OutputFile::Discard() {
  ForgetTemporary(cleanup_slot_);
  cleanup_slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0 && !temporary_.empty()) unlinkat(dir_fd_, temporary_.c_str(), 0);
  temporary_.clear();
  CloseAll();
}

void OutputFile::CloseAll() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
  buffer_.clear();
}
