// The command line shared by the window and the headless host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/look/monitor_look.h"
#include "host/shared/program_info.h"
#include "pc/model/emulated_pc.h"

struct ScreenshotRequest {
  uint64_t time_ns;
  std::string path;
};

constexpr uint64_t kNoStartAt = UINT64_MAX;

struct HostOptions {
  bool headless = false;
  std::vector<KeyEvent> key_events;                 // --keys, in emulated time from the program's start
  uint64_t until_ns = UINT64_MAX;                   // --until, from the program's start
  std::string trace_path;                           // --trace
  std::string port_log_path;                        // --port-log
  std::string frames_dir;                           // --frames
  std::vector<ScreenshotRequest> screenshots;       // --screenshot
  std::vector<ScreenshotRequest> view_screenshots;  // --view-screenshot
  int view_width = 1600;                            // --view-size: view screenshots and Ctrl+F5's RGB picture
  int view_height = 1200;
  std::optional<Look> look;      // --look: empty when not given
  std::string record_path;       // --record: .gif, or .mp4/.webm/.mkv through ffmpeg
  uint64_t record_start_ns = 0;  // --record-start
  int gif_scale = 2;             // --gif-scale
  int video_width = 1600;        // --video-size: a 320x200 pixel is a 5 x 6 block
  int video_height = 1200;
  uint32_t memory_kb = 640;      // --memory
  std::string rom_font_path;     // --rom-font
  std::string machine;           // --machine: a preset name (empty: the default)
  uint32_t cycles_per_ms = 0;    // --cycles: 0 keeps the machine's
  std::string video_bus;         // --video-bus: empty keeps the machine's
  uint32_t speed_percent = 100;  // --speed
  // Window only.
  bool integer_scaling = false;         // --integer-scaling
  bool fullscreen = false;              // --fullscreen
  int window_scale = 3;                 // --window-scale: initial size in multiples of 320x240
  std::string capture_dir = "capture";  // --capture-dir: where Ctrl+F5 and Ctrl+F6 write
  bool pause_on_focus_loss = false;     // --pause-on-focus-loss
  std::string present_log_path;         // --present-log
  uint64_t start_at_ns = kNoStartAt;    // --start-at: open paused on that moment
  bool play = false;                    // --play: as play.sh plays it (host/run/play_defaults.h)
  std::vector<std::string> given;       // the names of the options given, in the table's order
};

// The looks without --look: the window starts in crt, and so do view screenshots, which
// picture it; a video is sharp, since 4:2:0 colour smears the lines' tints and a player
// rescales them to its own size (README, "Looks").
constexpr Look kDefaultWindowLook = Look::kCrt;
constexpr Look kDefaultViewScreenshotLook = Look::kCrt;
constexpr Look kDefaultVideoLook = Look::kSharp;
inline Look ViewScreenshotLook(const HostOptions& options) { return options.look.value_or(kDefaultViewScreenshotLook); }
inline Look VideoLook(const HostOptions& options) { return options.look.value_or(kDefaultVideoLook); }

// The emulated machine that the options choose: --machine, then --cycles and --video-bus.
MachineConfig MachineConfigFromOptions(const HostOptions& options);

struct CommandLineResult {
  bool run = true;     // false: exit at once with `status`
  int status = 0;      // 0 after --help or --version, kExitUsage after an error
  std::string output;  // the --help or --version text, for standard output
  std::string error;   // one line without its newline ("intro: --speed ..."), for standard error
};

// Whether the option is for the window only (its help says so first).
bool IsWindowOnlyOption(const std::string& name);

// Parses argv into `options` and prints nothing. `options.given` and the flags are filled
// once the words have their shape, also when a value is then refused.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, const ProgramInfo& program, HostOptions& options);

// ParseCommandLine, then prints: on --help or --version returns false with *status 0; on an
// error prints one line to stderr and returns false with *status kExitUsage.
bool ParseHostOptions(int argc, char** argv, const ProgramInfo& program, HostOptions& options, int* status);
