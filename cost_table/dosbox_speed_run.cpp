// Driving DOSBox through its key map, screenshots and video capture; decoding the capture.
#include "cost_table/dosbox_speed_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "harness/dosbox/dosbox_session.h"
#include "harness/run_process.h"
#include "host/capture/png_file.h"
#include "host/files_and_signals/program_path.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// DOSBox's defaults are replaced by this key map: Esc for the program, Ctrl+F5 for a
// screenshot and Ctrl+F7 for the video capture (Ctrl+Alt+F5 reaches SDL as a VT switch
// under X, so DOSBox's own binding cannot be used). Key numbers are SDL 1.2 key symbols.
const char* const kKeyMap =
    "key_esc \"key 27\"\n"
    "mod_1 \"key 306\" \"key 305\"\n"
    "hand_scrshot \"key 286 mod1\"\n"
    "hand_video \"key 288 mod1\"\n";
const char* const kVideoKey = "ctrl+F7";

constexpr double kPollSeconds = 0.05;
constexpr double kVideoKeyRepeatSeconds = 3;  // asking again for a capture DOSBox missed

void SleepSeconds(double seconds) {
  timespec pause{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}

// The scene of a screenshot ('T', 'G'), 0 for any other picture or a text-mode capture.
char ScreenshotScene(const std::string& path) {
  IndexedImage image;
  std::string ignored;
  if (!ReadIndexedPng(path, image, ignored)) return 0;
  return ScreenshotClass(image.width, image.height, image.palette);
}

// DOSBox writes the AVI index last and then the RIFF header's size of the whole file.
bool CaptureComplete(const std::string& avi) {
  std::ifstream file(avi, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  unsigned char header[12];
  file.seekg(0);
  if (size < 12 || !file.read(reinterpret_cast<char*>(header), 12)) return false;
  const uint32_t riff_size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
  return std::equal(header, header + 4, "RIFF") && riff_size + std::streamoff{8} == size;
}

std::vector<std::string> Videos(const std::string& captures) {
  std::vector<std::string> videos;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(captures, error)) {
    if (entry.path().extension() == ".avi") videos.push_back(entry.path().string());
  }
  return videos;
}

// The frame rate of a mode 13h capture, by ffprobe.
bool ProbeCapture(const std::string& avi, double& rate, std::string& error) {
  const ProcessResult probe =
      RunProcess({FindOnPath("ffprobe"), "-v", "error", "-select_streams", "v:0", "-show_entries",
                  "stream=width,height,r_frame_rate", "-of", "default=noprint_wrappers=1", avi},
                 60);
  if (probe.exit_status != 0) {
    error = "ffprobe cannot read " + avi + ": " + probe.err;
    return false;
  }
  int width = 0, height = 0;
  long numerator = 0, denominator = 0;
  for (size_t at = 0; at < probe.out.size();) {
    const size_t end = probe.out.find('\n', at);
    const std::string line = probe.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? probe.out.size() : end + 1;
    std::sscanf(line.c_str(), "width=%d", &width);
    std::sscanf(line.c_str(), "height=%d", &height);
    std::sscanf(line.c_str(), "r_frame_rate=%ld/%ld", &numerator, &denominator);
  }
  if (width != kCaptureWidth || height != kCaptureHeight || numerator <= 0 || denominator <= 0) {
    error = avi + " is " + std::to_string(width) + "x" + std::to_string(height) + ", not a mode 13h capture";
    return false;
  }
  rate = static_cast<double>(numerator) / static_cast<double>(denominator);
  return true;
}

// The class of every frame of a ZMBV capture, in order: ffmpeg writes pal8 raw video, the
// 64000 indices and then 256 entries of 4 bytes (B, G, R, A) a frame.
bool DecodeClasses(const std::string& avi, const std::string& log, std::string& classes, std::string& error) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    error = "pipe failed";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  const std::string ffmpeg = FindOnPath("ffmpeg");
  std::vector<std::string> argv = {ffmpeg, "-v", "error", "-i", avi, "-f", "rawvideo", "-pix_fmt", "pal8", "-"};
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ffmpeg.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    error = "cannot start ffmpeg";
    return false;
  }
  const size_t pixels = kCaptureWidth * kCaptureHeight;
  std::vector<uint8_t> frame(pixels + 1024), rgb(768);
  size_t filled = 0;
  for (;;) {
    const ssize_t n = read(pipe_fds[0], frame.data() + filled, frame.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
    if (filled < frame.size()) continue;
    for (int entry = 0; entry < 256; ++entry) {
      for (int c = 0; c < 3; ++c) rgb[entry * 3 + c] = frame[pixels + entry * 4 + 2 - c];
    }
    classes += ClassifyFrame(frame.data(), rgb.data());
    filled = 0;
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "ffmpeg could not decode " + avi;
    return false;
  }
  return true;
}

}  // namespace

std::string MissingDosBoxSpeedTools() {
  std::string missing;
  for (const char* tool : {"dosbox", "Xvfb", "xdotool", "ffmpeg", "ffprobe"}) {
    if (FindOnPath(tool).empty()) missing += std::string(missing.empty() ? "" : ", ") + tool;
  }
  return missing;
}

bool MeasureDosBoxSpeed(const std::string& dir, int cycles, int passes, double timeout_s, SpeedFigures& figures,
                        std::string& error, const std::string& dos_bin) {
  const double deadline = MonotonicSeconds() + timeout_s;
  auto in_time = [&](const char* what) {
    if (MonotonicSeconds() <= deadline) return true;
    error = std::string(what) + " in " + std::to_string(static_cast<int>(timeout_s)) + " s";
    return false;
  };
  DosBoxSession dosbox;
  dosbox.UseFixedCycles(cycles);
  dosbox.UseKeyMap(kKeyMap);
  if (!dos_bin.empty()) dosbox.UseExecutablesFrom(dos_bin);
  if (!dosbox.Start(dir, "svga_s3", {}, {"INTRO"}, error)) return false;
  // Mode 13h first: a change of picture size would end the capture's file.
  for (;;) {
    std::string shot;
    if (!dosbox.ScreenshotFile(shot, error)) return false;
    if (ScreenshotScene(shot) != 0) break;
    if (!in_time("no mode 13h picture")) return false;
  }
  // Switch the capture on; DOSBox may miss the key, so ask again until a file appears.
  double capture_start = -1;
  while (capture_start < 0) {
    if (!dosbox.TapKey(kVideoKey)) {
      error = "xdotool failed";
      return false;
    }
    const double ask_again = MonotonicSeconds() + kVideoKeyRepeatSeconds;
    while (MonotonicSeconds() < ask_again && capture_start < 0) {
      if (!Videos(dosbox.Captures()).empty()) capture_start = MonotonicSeconds();
      if (!in_time("no video capture from DOSBox")) return false;
      SleepSeconds(kPollSeconds);
    }
  }
  // The scenes alternate, so each change of scene between two screenshots is one flash.
  // Passes + 1 of them after the capture began hold `passes` whole passes.
  int changes = 0;
  char scene = 0;
  while (changes < passes + 1) {
    if (!dosbox.Running()) {
      error = "DOSBox ended during the measurement";
      return false;
    }
    std::string shot;
    if (!dosbox.ScreenshotFile(shot, error)) return false;
    const char now = ScreenshotScene(shot);
    std::error_code ignored;
    fs::remove(shot, ignored);
    if (now != 0 && scene != 0 && now != scene) ++changes;
    if (now != 0) scene = now;
    if (!in_time("not enough scene changes")) return false;
  }
  dosbox.TapKey(kVideoKey);
  const double capture_seconds = MonotonicSeconds() - capture_start;
  const std::vector<std::string> videos = Videos(dosbox.Captures());
  if (videos.size() != 1) {
    error = "the capture came in " + std::to_string(videos.size()) + " files, not one";
    return false;
  }
  while (!CaptureComplete(videos[0])) {
    if (!in_time("the capture file was not completed")) return false;
    SleepSeconds(kPollSeconds);
  }
  dosbox.Stop();
  double refresh_hz = 0;
  std::string classes;
  if (!ProbeCapture(videos[0], refresh_hz, error) || !DecodeClasses(videos[0], dir + "/ffmpeg.log", classes, error)) {
    return false;
  }
  const PassesAndFlashes found = FindPassesAndFlashes(classes);
  if (static_cast<int>(found.passes.size()) < passes || found.flashes.empty()) {
    error = "the capture of " + std::to_string(classes.size()) + " refreshes holds " +
            std::to_string(found.passes.size()) + " whole passes and " + std::to_string(found.flashes.size()) +
            " flashes, not " + std::to_string(passes);
    return false;
  }
  figures = Figures(cycles, refresh_hz, found, static_cast<double>(classes.size()) / refresh_hz / capture_seconds);
  return true;
}
