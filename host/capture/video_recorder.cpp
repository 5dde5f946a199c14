// Video recording through an ffmpeg found on PATH: every refresh becomes one frame at the
// display's own rate, so the video lasts exactly as long as the run in emulated time. Frames
// go to ffmpeg as the small 640x400 RGB canvas; ffmpeg enlarges them with nearest-neighbour
// scaling, so at 1600x1200 each mode 13h pixel is a sharp 5 x 6 block.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/capture/display_canvas.h"
#include "host/common/program_path.h"
#include "host/capture/recording.h"

extern char** environ;

std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            const RecordSettings& settings, std::string& error);

namespace {

class VideoRecorder final : public Recorder {
 public:
  VideoRecorder(std::string path, pid_t ffmpeg, int pipe, std::string log)
      : path_(std::move(path)), temporary_(TemporaryName(path_)), ffmpeg_(ffmpeg), pipe_(pipe), log_(std::move(log)) {}
  ~VideoRecorder() override { Abandon(); }

  // ffmpeg writes to a temporary name with the same extension, so it picks the same format.
  static std::string TemporaryName(const std::string& path) {
    const size_t dot = path.rfind('.');
    return path.substr(0, dot) + ".partial" + path.substr(dot);
  }

  bool AddFrame(const Frame& frame, std::string& error) override {
    FrameToCanvasRgb(frame, rgb_);
    size_t done = 0;
    while (done < rgb_.size()) {
      const ssize_t n = write(pipe_, rgb_.data() + done, rgb_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = "ffmpeg stopped taking frames for " + path_ + LogTail();
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return true;
  }

  bool Finish(uint64_t, std::string& error) override {
    if (ffmpeg_ <= 0) return false;
    close(pipe_);
    pipe_ = -1;
    int status = 0;
    waitpid(ffmpeg_, &status, 0);
    ffmpeg_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
      error = "ffmpeg could not write " + path_ + LogTail();
      std::remove(temporary_.c_str());
      std::remove(log_.c_str());
      return false;
    }
    std::remove(log_.c_str());
    return true;
  }

  void Abandon() override {
    if (ffmpeg_ <= 0) return;
    if (pipe_ >= 0) close(pipe_);
    kill(ffmpeg_, SIGTERM);
    waitpid(ffmpeg_, nullptr, 0);
    ffmpeg_ = -1;
    std::remove(temporary_.c_str());
    std::remove(log_.c_str());
  }

 private:
  std::string LogTail() const {
    FILE* file = std::fopen(log_.c_str(), "r");
    if (file == nullptr) return "";
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) text = line;  // keep the last line
    std::fclose(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text.empty() ? "" : " (ffmpeg: " + text + ")";
  }

  std::string path_;
  std::string temporary_;
  pid_t ffmpeg_;
  int pipe_;
  std::string log_;
  std::vector<uint8_t> rgb_;
};

// Every container gets 4:3 display and BT.709 colours (what players assume for HD sizes).
// .mp4 and .webm use 4:2:0, which browsers play: at 1600x1200 a column where two 5-wide
// pixels meet shares its colour tint. .mkv keeps full colour (H.264 High 4:4:4). x264 runs
// its fastest preset with CABAC, B-frames and 8x8 transforms back on: the file size of the
// superfast preset for two thirds of its time, and no deblocking filter to soften edges.
std::vector<std::string> VideoArguments(const std::string& ffmpeg, const std::string& extension,
                                        const RecordSettings& settings, const std::string& output) {
  const std::string canvas = std::to_string(kCanvasWidth) + "x" + std::to_string(kCanvasHeight);
  const std::string chroma = extension == ".mkv" ? "yuv444p" : "yuv420p";
  const std::string filter = "scale=" + std::to_string(settings.video_width) + ":" +
                             std::to_string(settings.video_height) +
                             ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=" + chroma + ",setdar=4/3";
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                   "-pix_fmt", "rgb24", "-video_size", canvas, "-framerate", "25175000/359200",
                                   "-i", "-", "-vf", filter};
  if (extension == ".webm") {
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                             "-b:v", "0", "-crf", "30"});
  } else {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "animation", "-x264-params",
                             "cabac=1:bframes=3:8x8dct=1:partitions=i8x8,i4x4", "-crf", "18"});
  }
  if (extension == ".mp4") args.insert(args.end(), {"-movflags", "+faststart"});
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                           "-color_range", "tv", output});
  return args;
}

}  // namespace

std::unique_ptr<Recorder> OpenVideoRecorder(const std::string& path, const std::string& extension,
                                            const RecordSettings& settings, std::string& error) {
  const std::string ffmpeg = FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    error = "recording " + path + " needs ffmpeg, which is not on PATH (install it, or record a .gif)";
    return nullptr;
  }
  const std::string temporary = VideoRecorder::TemporaryName(path);
  FILE* probe = std::fopen(temporary.c_str(), "wb");
  if (probe == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  std::fclose(probe);
  std::vector<std::string> args = VideoArguments(ffmpeg, extension, settings, temporary);
  const std::string log = temporary + ".log";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error = "cannot start ffmpeg: " + std::string(std::strerror(errno));
    return nullptr;
  }
  // Room for a whole frame, so a frame is usually one write and one wake-up of ffmpeg (the
  // system may refuse the size; the default pipe then does the same, only in more steps).
  fcntl(pipe_fds[1], F_SETPIPE_SZ, kCanvasWidth * kCanvasHeight * 3);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  if (spawned != 0) {
    close(pipe_fds[1]);
    std::remove(temporary.c_str());
    error = "cannot start " + ffmpeg + ": " + std::strerror(spawned);
    return nullptr;
  }
  signal(SIGPIPE, SIG_IGN);  // a failing ffmpeg shows as a write error, not a dead host
  return std::make_unique<VideoRecorder>(path, pid, pipe_fds[1], log);
}
