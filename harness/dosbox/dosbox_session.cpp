// DOSBox sessions for the tests of the real MS-DOS executables.
#include "harness/dosbox/dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "harness/dosbox/dosbox_config.h"
#include "harness/run_process.h"
#include "harness/test_files.h"
#include "harness/x_server/virtual_x_server.h"
#include "host/files_and_signals/program_path.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr double kStartSeconds = 30;            // X server up, DOSBox window mapped
constexpr double kScreenshotSeconds = 10;       // a requested capture written
constexpr double kScreenshotRepeatSeconds = 1;  // asking again for a missed one
constexpr int kToolSeconds = 10;                // one xdotool call

void SleepSeconds(double seconds) {
  timespec pause{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&pause, nullptr);
}

// Starts a background process with stdin from /dev/null and its output into `log`.
pid_t SpawnBackground(const std::vector<std::string>& argv, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Ends a child by its id: SIGTERM, then SIGKILL after a grace period.
void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const double deadline = MonotonicSeconds() + 5;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (MonotonicSeconds() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    SleepSeconds(0.02);
  }
  pid = -1;
}

// The capture files not seen before. DOSBox names them after the running program, with a
// number: INTRO's are intro_000.png, intro_001.png, ...; between programs, dosbox_000.png.
std::vector<std::string> NewCaptureFiles(const std::string& dir, const std::set<std::string>& seen) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() == ".png" && seen.count(path) == 0) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string DosExecutableDir() { return std::string(DOS_BUILD_DIR) + "/bin"; }

std::string ExitCodeBatch(const std::string& command, const std::string& output_file, const std::string& code_file) {
  std::string batch = "@echo off\r\n" + command + (output_file.empty() ? "" : " > " + output_file) + "\r\n";
  for (int code = 255; code >= 1; --code)
    batch += "if errorlevel " + std::to_string(code) + " goto c" + std::to_string(code) + "\r\n";
  batch += "echo 0 > " + code_file + "\r\ngoto done\r\n";
  for (int code = 255; code >= 1; --code) {
    batch += ":c" + std::to_string(code) + "\r\necho " + std::to_string(code) + " > " + code_file + "\r\ngoto done\r\n";
  }
  batch += ":done\r\n";
  return batch;
}

int ReadExitCode(const std::string& path) {
  std::ifstream file(path);
  int code = -1;
  if (!(file >> code)) return -1;
  return code;
}

DosBoxSession::~DosBoxSession() { Stop(); }

void DosBoxSession::Stop() {
  EndChild(dosbox_pid_);
  if (x_server_) x_server_->Stop();
  x_server_.reset();
}

bool DosBoxSession::Running() {
  if (dosbox_pid_ <= 0) return false;
  int status = 0;
  if (waitpid(dosbox_pid_, &status, WNOHANG) != dosbox_pid_) return true;
  dosbox_pid_ = -1;
  return false;
}

bool DosBoxSession::Start(const std::string& dir, const std::string& machine, const std::vector<File>& files,
                          const std::vector<std::string>& autoexec, std::string& error) {
  dir_ = dir;
  const std::string xvfb = FindOnPath("Xvfb"), dosbox = FindOnPath("dosbox");
  if (xvfb.empty() || dosbox.empty() || FindOnPath("xdotool").empty()) {
    error = "Xvfb, dosbox and xdotool are needed (scripts/setup.sh installs them)";
    return false;
  }
  std::error_code fs_error;
  fs::create_directories(DriveC(), fs_error);
  fs::create_directories(dir + "/captures", fs_error);
  for (const char* name : {"INTRO.EXE", "FONTDEMO.EXE", "ROMFONT.EXE"}) {
    fs::copy_file(executables_dir_ + "/" + name, DriveC() + "/" + name, fs::copy_options::overwrite_existing, fs_error);
    if (fs_error) {
      error = "cannot copy " + executables_dir_ + "/" + name + " (build the dos preset first): " + fs_error.message();
      return false;
    }
  }
  for (const File& file : files) std::ofstream(DriveC() + "/" + file.name, std::ios::binary) << file.bytes;
  DosBoxConfig config;
  config.machine = machine;
  config.cycles = fixed_cycles_;
  config.captures = dir + "/captures";
  config.drive_c = DriveC();
  config.autoexec = autoexec;
  if (!key_map_.empty()) {
    config.mapper_file = dir + "/mapper.map";
    std::ofstream(config.mapper_file) << key_map_;
  }
  const std::string configuration = DosBoxConfiguration(config);
  std::ofstream(dir + "/dosbox.conf") << configuration;

  x_server_ = std::make_unique<VirtualXServer>();
  if (!x_server_->Start(dir, "1024x768x24", error)) return false;
  x_server_->UseForThisProcess();
  const std::string display = x_server_->Display();
  const double deadline = MonotonicSeconds() + kStartSeconds;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("HOME", dir.c_str(), 1);  // DOSBox keeps its own files under $HOME/.dosbox
  // The display number comes as the server starts listening; wait until it answers.
  while (!Xdotool({"getmouselocation"})) {
    if (MonotonicSeconds() > deadline) {
      error = "the X server on " + display + " does not answer: " + ReadFileBytes(dir + "/xvfb.log");
      return false;
    }
    SleepSeconds(0.1);
  }

  dosbox_pid_ = SpawnBackground({dosbox, "-conf", dir + "/dosbox.conf"}, dir + "/dosbox.log");
  if (dosbox_pid_ <= 0) {
    error = "cannot start " + dosbox;
    return false;
  }
  while (MonotonicSeconds() < deadline) {
    const ProcessResult found =
        RunProcess({FindOnPath("xdotool"), "search", "--onlyvisible", "--class", "dosbox"}, kToolSeconds);
    const std::string window = found.out.substr(0, found.out.find('\n'));
    // There is no window manager: give the window the keyboard focus, and put the pointer
    // over it, where the focus would follow.
    if (found.exit_status == 0 && !window.empty() && Xdotool({"windowfocus", "--sync", window}) &&
        Xdotool({"mousemove", "--window", window, "100", "100"})) {
      return true;
    }
    if (waitpid(dosbox_pid_, nullptr, WNOHANG) != 0) {
      dosbox_pid_ = -1;
      error = "DOSBox ended before its window appeared: " + ReadFileBytes(dir + "/dosbox.log");
      return false;
    }
    SleepSeconds(0.1);
  }
  error = "no DOSBox window after " + std::to_string(kStartSeconds) + " s";
  return false;
}

bool DosBoxSession::Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {FindOnPath("xdotool")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv, kToolSeconds).exit_status == 0;
}

bool DosBoxSession::TapKey(const std::string& key) { return Xdotool({"key", key}); }
bool DosBoxSession::PressKey(const std::string& key) { return Xdotool({"keydown", key}); }
bool DosBoxSession::ReleaseKey(const std::string& key) { return Xdotool({"keyup", key}); }

namespace {

// The 12 bytes of a PNG's IEND chunk: its length 0, its type, its CRC.
bool EndsWithPngEndChunk(const std::string& path) {
  static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file || file.tellg() < 12) return false;
  file.seekg(-12, std::ios::end);
  unsigned char tail[12];
  return static_cast<bool>(file.read(reinterpret_cast<char*>(tail), 12)) && std::equal(tail, tail + 12, kEnd);
}

}  // namespace

bool DosBoxSession::ScreenshotFile(std::string& path, std::string& error) {
  const std::string captures = dir_ + "/captures";
  const double deadline = MonotonicSeconds() + kScreenshotSeconds;
  // DOSBox may miss the key while it is still starting: ask again after a while. A late
  // answer to an earlier request is as good, being newer than every capture before.
  double next_request = 0;
  while (MonotonicSeconds() < deadline) {
    if (MonotonicSeconds() >= next_request) {
      if (!Xdotool({"key", "ctrl+F5"})) {
        error = "xdotool failed";
        return false;
      }
      next_request = MonotonicSeconds() + kScreenshotRepeatSeconds;
    }
    const std::vector<std::string> files = NewCaptureFiles(captures, seen_captures_);
    // Of several new files, the last is the newest; it is complete once it ends in the PNG
    // end chunk (DOSBox may still be writing it, and may pause while it does).
    if (!files.empty() && EndsWithPngEndChunk(files.back())) {
      seen_captures_.insert(files.begin(), files.end());
      path = files.back();
      return true;
    }
    SleepSeconds(0.03);
  }
  error = "no screenshot within " + std::to_string(kScreenshotSeconds) + " s";
  return false;
}

bool DosBoxSession::Screenshot(IndexedImage& image, std::string& error) {
  std::string path;
  return ScreenshotFile(path, error) && ReadIndexedPng(path, image, error);
}

bool DosBoxSession::HoldKeyUntilFile(const std::string& key, const std::string& name, double seconds) {
  const bool pressed = PressKey(key);
  const bool appeared = pressed && WaitForFile(name, seconds);
  return ReleaseKey(key) && appeared;
}

bool DosBoxSession::WaitForFile(const std::string& name, double seconds) {
  const double deadline = MonotonicSeconds() + seconds;
  while (MonotonicSeconds() < deadline) {
    if (fs::exists(DriveC() + "/" + name)) return true;
    SleepSeconds(0.05);
  }
  return false;
}

bool DosBoxSession::WaitForExit(double seconds) {
  const double deadline = MonotonicSeconds() + seconds;
  while (MonotonicSeconds() < deadline) {
    if (dosbox_pid_ <= 0) return true;
    int status = 0;
    if (waitpid(dosbox_pid_, &status, WNOHANG) == dosbox_pid_) {
      dosbox_pid_ = -1;
      return true;
    }
    SleepSeconds(0.05);
  }
  return false;
}
