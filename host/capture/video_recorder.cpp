// Video recording through an ffmpeg found on PATH: every refresh becomes one frame at the
// display's own rate, so the video lasts exactly as long as the run in emulated time. In
// crt each frame is drawn by the monitor look at the video's stored size and goes to ffmpeg
// as it is. In sharp frames go to ffmpeg as the small 640x400 RGB canvas; ffmpeg enlarges
// them with nearest-neighbour scaling, so at 1600x1200 each mode 13h pixel is a 5 x 6 block.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/capture/display_canvas.h"
#include "host/capture/recording.h"
#include "host/files_and_signals/program_path.h"
#include "host/files_and_signals/stop_signals.h"
#include "host/look/view_picture.h"
#include "host/shared/printable_text.h"

extern char** environ;

std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            const RecordSettings& settings, std::string& error);

namespace {

// The descriptor ffmpeg writes the video to, as /dev/fd/3: it never opens a name of its own
// that someone could have planted a link at.
constexpr int kFfmpegOutputFd = 3;

const char* MuxerFor(const std::string& extension) {
  if (extension == ".webm") return "webm";
  if (extension == ".mkv") return "matroska";
  return "mp4";
}

// Once the run is to stop, ffmpeg may go on while it takes input or uses the processor; this
// long without either it is stalled (its output's reader never reads) and is ended.
constexpr int kStalledMs = 1000;
constexpr int kPollMs = 20;  // how often a full pipe or a running ffmpeg is looked at again
constexpr int kMostPipeBytes = 1 << 20;

// The processor time the child has used (clock ticks), or -1 when it cannot be read.
long long ProcessorTicks(pid_t pid) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "re");
  if (file == nullptr) return -1;
  char text[1024];
  const size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
  const char* rest = std::strrchr(text, ')');
  unsigned long long user = 0, system = 0;
  if (rest == nullptr ||
      std::sscanf(rest + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) {
    return -1;
  }
  return static_cast<long long>(user + system);
}

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Tells, after a stop, whether ffmpeg still works: it took input or used the processor lately.
class StallWatch {
 public:
  explicit StallWatch(pid_t pid) : pid_(pid), ticks_(ProcessorTicks(pid)), since_ms_(MonotonicMs()) {}
  void Progressed() { since_ms_ = MonotonicMs(); }
  bool Stalled() {
    if (MonotonicMs() - since_ms_ < kStalledMs) return false;
    const long long ticks = ProcessorTicks(pid_);
    if (ticks >= 0 && ticks != ticks_) {
      ticks_ = ticks;
      Progressed();
      return false;
    }
    return true;
  }

 private:
  pid_t pid_;
  long long ticks_;
  long long since_ms_;
};

// Waits for the child to end; with `stall_ends_it`, or once a stop signal is pending, a
// child that stalls is killed. The wait status, or -1; `stalled` tells it was killed.
int WaitForExit(pid_t pid, bool stall_ends_it, bool& stalled) {
  stalled = false;
  if (pid <= 0) return -1;
  StallWatch watch(pid);
  bool watching = stall_ends_it;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      ForgetChildProcess(pid);
      return status;
    }
    if (ended < 0 && errno != EINTR) {
      ForgetChildProcess(pid);
      return -1;
    }
    if (!watching && PendingStopStatus() != 0) {
      watching = true;
      watch.Progressed();
    }
    if (watching && watch.Stalled()) {
      kill(pid, SIGKILL);
      stalled = true;
      watching = false;
    }
    poll(nullptr, 0, kPollMs);
  }
}

int WaitForExit(pid_t pid) {
  bool stalled = false;
  return WaitForExit(pid, false, stalled);
}

class VideoRecorder final : public Recorder {
 public:
  VideoRecorder(OutputFile file, pid_t ffmpeg, int pipe, int log, const RecordSettings& settings)
      : file_(std::move(file)), path_(file_.path()), ffmpeg_(ffmpeg), pipe_(pipe), log_(log), settings_(settings) {}
  ~VideoRecorder() override {
    Abandon();
    if (log_ >= 0) close(log_);
  }

  bool AddFrame(const Frame& frame, std::string& error) override {
    if (settings_.look == Look::kCrt) {
      picture_.DrawFilled(frame, Look::kCrt, settings_.video_width, settings_.video_height, rgb_);
    } else {
      FrameToCanvasRgb(frame, rgb_);
    }
    // The pipe does not block: a stop signal is seen however long ffmpeg takes, and once
    // one is pending the frame is completed only while ffmpeg still takes input.
    std::optional<StallWatch> watch;
    size_t done = 0;
    while (done < rgb_.size()) {
      if (!watch && PendingStopStatus() != 0) watch.emplace(ffmpeg_);
      const ssize_t n = write(pipe_, rgb_.data() + done, rgb_.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        if (watch) watch->Progressed();
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        if (watch && watch->Stalled()) return Stalled(error);
        pollfd writable = {pipe_, POLLOUT, 0};
        poll(&writable, 1, kPollMs);
        continue;
      }
      const int reason = errno;
      if (pipe_ >= 0) close(pipe_);
      pipe_ = -1;
      error = "ffmpeg stopped taking frames for " + QuotedText(path_) + ": " + Cause(WaitForExit(Reap()), reason);
      file_.Discard();
      return false;
    }
    ++frames_;
    return true;
  }

  // The end of the input lets ffmpeg complete the file, however the run ended.
  bool Finish(uint64_t, std::string& error) override {
    if (ffmpeg_ <= 0) return false;
    if (frames_ == 0) {
      Abandon();
      error = "no picture to record in " + QuotedText(path_);
      return false;
    }
    close(pipe_);
    pipe_ = -1;
    bool stalled = false;
    const int status = WaitForExit(Reap(), false, stalled);
    if (stalled) {
      error = QuotedText(path_) + " was not kept: ffmpeg did not complete it after the stop (nothing read its output)";
      file_.Discard();
      return false;
    }
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      error = "ffmpeg could not write " + QuotedText(path_) + ": " + Cause(status, 0);
      file_.Discard();
      return false;
    }
    struct stat written {};
    if (!file_.is_sink() && fstat(file_.descriptor(), &written) == 0 && written.st_size == 0) {
      error = "ffmpeg could not write " + QuotedText(path_) + ": it ended without error but wrote nothing";
      file_.Discard();
      return false;
    }
    if (!file_.Commit()) {
      error = file_.error();
      return false;
    }
    return true;
  }

  void Abandon() override {
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
    if (ffmpeg_ > 0) {
      kill(ffmpeg_, SIGTERM);
      bool stalled = false;
      WaitForExit(Reap(), true, stalled);
    }
    file_.Discard();
  }

  bool HasFrames() const override { return frames_ > 0; }

 private:
  pid_t Reap() { return std::exchange(ffmpeg_, -1); }

  // ffmpeg took nothing since the stop: it is ended, and the file goes with it. The reason
  // goes into the stop's line, which names the file.
  bool Stalled(std::string& error) {
    close(pipe_);
    pipe_ = -1;
    kill(ffmpeg_, SIGKILL);
    WaitForExit(Reap());
    error = "ffmpeg took no input after the stop";
    file_.Discard();
    return false;
  }

  // Why ffmpeg failed: the end of its log (its last lines, joined), else how it ended.
  std::string Cause(int status, int write_errno) const {
    std::string tail = LogTail();
    if (!tail.empty()) return "ffmpeg said \"" + tail + "\"";
    if (status >= 0 && WIFSIGNALED(status)) return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      return "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return write_errno != 0 ? std::strerror(write_errno) : "ffmpeg ended early";
  }

  std::string LogTail() const {
    constexpr size_t kTailBytes = 2048;
    constexpr size_t kTailLines = 3;
    constexpr size_t kShownBytes = 300;
    const off_t size = lseek(log_, 0, SEEK_END);
    if (size <= 0) return "";
    const off_t start = size > static_cast<off_t>(kTailBytes) ? size - static_cast<off_t>(kTailBytes) : 0;
    std::string text(static_cast<size_t>(size - start), '\0');
    const ssize_t got = pread(log_, text.data(), text.size(), start);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    std::vector<std::string> lines;
    size_t begin = 0;
    while (begin < text.size()) {
      size_t end = text.find_first_of("\r\n", begin);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(begin, end - begin);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      begin = end + 1;
    }
    std::string tail;
    const size_t first = lines.size() > kTailLines ? lines.size() - kTailLines : 0;
    for (size_t i = first; i < lines.size(); ++i) tail += (tail.empty() ? "" : " / ") + lines[i];
    if (tail.size() > kShownBytes) tail = "..." + tail.substr(tail.size() - kShownBytes);
    return tail;
  }

  OutputFile file_;
  std::string path_;
  pid_t ffmpeg_;
  int pipe_;
  int log_;  // ffmpeg's standard error: a file without a name
  const RecordSettings settings_;
  RgbPicture picture_;  // crt: the look's tables, kept from frame to frame
  uint64_t frames_ = 0;
  std::vector<uint8_t> rgb_;
};

// What ffmpeg reads: the canvas in sharp, the stored size in crt.
int InputWidth(const RecordSettings& settings) {
  return settings.look == Look::kCrt ? settings.video_width : kCanvasWidth;
}
int InputHeight(const RecordSettings& settings) {
  return settings.look == Look::kCrt ? settings.video_height : kCanvasHeight;
}

// Every container gets 4:3 display and BT.709 colours (what players assume for HD sizes).
// .mp4 and .webm use 4:2:0, which browsers play: at 1600x1200 a column where two 5-wide
// pixels meet shares its colour tint. .mkv keeps full colour (H.264 High 4:4:4). x264 runs
// its fastest preset with CABAC, B-frames and 8x8 transforms back on: the file size of the
// superfast preset for two thirds of its time, and no deblocking filter to soften edges.
std::vector<std::string> VideoArguments(const std::string& ffmpeg, const std::string& extension,
                                        const RecordSettings& settings, const std::string& output) {
  const std::string canvas = std::to_string(InputWidth(settings)) + "x" + std::to_string(InputHeight(settings));
  const std::string chroma = extension == ".mkv" ? "yuv444p" : "yuv420p";
  // In crt the frames come at the stored size: the scaler only converts their colours.
  const std::string size = settings.look == Look::kCrt ? ""
                                                       : std::to_string(settings.video_width) + ":" +
                                                             std::to_string(settings.video_height) + ":flags=neighbor:";
  const std::string filter = "scale=" + size + "out_color_matrix=bt709:out_range=tv,format=" + chroma + ",setdar=4/3";
  std::vector<std::string> args = {
      ffmpeg,        "-hide_banner", "-loglevel",  "error",           "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
      "-video_size", canvas,         "-framerate", "25175000/359200", "-i", "-",  "-vf",      filter};
  if (extension == ".webm") {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                             "-tile-columns", "2", "-threads", "8", "-b:v", "0", "-crf", "30"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "animation", "-x264-params",
                             "cabac=1:bframes=3:8x8dct=1:partitions=i8x8,i4x4", "-crf", "18"});
  }
  if (extension == ".mp4") args.insert(args.end(), {"-movflags", "+faststart"});
  // -xerror: a write that fails ends ffmpeg with a failure status (a Matroska file whose
  // trailer found the disk full would otherwise end with status 0); -flush_packets: each
  // frame reaches the file at once, so a full disk shows at that frame.
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range",
                           "tv", "-xerror", "-flush_packets", "1", "-f", MuxerFor(extension), output});
  return args;
}

}  // namespace

std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            const RecordSettings& settings, std::string& error) {
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    error = "recording " + QuotedText(path) + " needs ffmpeg, which is not on PATH (install it, or record a .gif)";
    return nullptr;
  }
  OutputFile file;
  if (!file.Open(path)) {
    error = file.error();
    return nullptr;
  }
  std::vector<std::string> args =
      VideoArguments(ffmpeg, extension, settings, "/dev/fd/" + std::to_string(kFfmpegOutputFd));
  // Every descriptor here is close-on-exec: ffmpeg gets only the three below and the output.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    error = "cannot start ffmpeg: " + std::string(std::strerror(errno));
    return nullptr;
  }
  // Room for a whole canvas, so a frame is usually one write and one wake-up of ffmpeg (the
  // system may refuse the size; the default pipe then does the same, only in more steps). A
  // crt frame's 5.8 MB at 1600x1200 go through 1 MB: a pipe that holds them all took twice as
  // long to fill here, its pages cold in the cache.
  fcntl(pipe_fds[1], F_SETPIPE_SZ, std::min(InputWidth(settings) * InputHeight(settings) * 3, kMostPipeBytes));
  const int log = memfd_create("ffmpeg-log", MFD_CLOEXEC);
  // Above the descriptors the child's dup2 calls write over.
  const int output = fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 10);
  if (log < 0 || output < 0) {
    error = "cannot start ffmpeg: " + std::string(std::strerror(errno));
    for (const int fd : {pipe_fds[0], pipe_fds[1], log, output}) {
      if (fd >= 0) close(fd);
    }
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log, 2);
  posix_spawn_file_actions_adddup2(&actions, output, kFfmpegOutputFd);
  // Its own process group: a Ctrl+C at the terminal reaches only the host, which then lets
  // ffmpeg complete the file. Signals the host ignores or blocks are ffmpeg's again.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipe_fds[0]);
  close(output);
  if (spawned != 0) {
    close(pipe_fds[1]);
    close(log);
    error = "cannot start " + ffmpeg + ": " + std::strerror(spawned);
    return nullptr;
  }
  signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg shows as a write error, not a dead host
  RememberChildProcess(pid);
  fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
  return std::make_unique<VideoRecorder>(std::move(file), pid, pipe_fds[1], log, settings);
}
