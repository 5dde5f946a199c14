// Fuzzes the command line with any arguments (the input's NUL-separated parts): parsing
// ends with the options, or with --help/--version (status 0) or a usage error (status 2),
// never a crash or an exit from inside; the same arguments give the same result; accepted
// options are in their ranges, with key events in time order; and accepted options written
// back as one --NAME=VALUE argument each parse to the same options.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/run/options.h"
#include "host/shared/exit_status.h"
#include "host/shared/key_script.h"

namespace {

constexpr size_t kMaxArguments = 48;
constexpr uint64_t kLatestWrittenNs = 999999999999999999ULL;  // nine digits of seconds and of fraction

int g_null_fd = -1;
int g_stdout_fd = -1;
int g_stderr_fd = -1;

[[noreturn]] void Violation(const char* what, const std::vector<std::string>& args) {
  std::fflush(stdout);
  dup2(g_stderr_fd, 2);
  std::fprintf(stderr, "violation: %s\narguments:", what);
  for (const std::string& arg : args) std::fprintf(stderr, " \"%s\"", arg.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

// Every option that differs from its default, as arguments that set it.
std::vector<std::string> WrittenBack(const HostOptions& o) {
  const HostOptions defaults;
  std::vector<std::string> args;
  const auto add = [&args](const char* name, const std::string& value) {
    args.push_back(std::string(name) + "=" + value);
  };
  if (o.headless) args.push_back("--headless");
  if (!o.key_events.empty()) {
    std::string keys;
    for (const KeyEvent& e : o.key_events) {
      if (!keys.empty()) keys += ',';
      keys += SecondsText(e.time_ns) + (e.pressed ? ":down:" : ":up:") + KeyName(e.key);
    }
    add("--keys", keys);
  }
  if (o.until_ns != defaults.until_ns) add("--until", SecondsText(o.until_ns));
  if (o.trace_path != defaults.trace_path) add("--trace", o.trace_path);
  if (o.port_log_path != defaults.port_log_path) add("--port-log", o.port_log_path);
  if (o.frames_dir != defaults.frames_dir) add("--frames", o.frames_dir);
  for (const ScreenshotRequest& s : o.screenshots) add("--screenshot", SecondsText(s.time_ns) + ":" + s.path);
  if (o.record_path != defaults.record_path) add("--record", o.record_path);
  if (o.record_start_ns != defaults.record_start_ns) add("--record-start", SecondsText(o.record_start_ns));
  if (o.gif_scale != defaults.gif_scale) add("--gif-scale", std::to_string(o.gif_scale));
  if (o.video_width != defaults.video_width || o.video_height != defaults.video_height) {
    add("--video-size", std::to_string(o.video_width) + "x" + std::to_string(o.video_height));
  }
  if (o.memory_kb != defaults.memory_kb) add("--memory", std::to_string(o.memory_kb));
  if (o.rom_font_path != defaults.rom_font_path) add("--rom-font", o.rom_font_path);
  if (o.speed_percent != defaults.speed_percent) add("--speed", std::to_string(o.speed_percent));
  if (o.integer_scaling) args.push_back("--integer-scaling");
  if (o.fullscreen) args.push_back("--fullscreen");
  if (o.window_scale != defaults.window_scale) add("--window-scale", std::to_string(o.window_scale));
  if (o.capture_dir != defaults.capture_dir) add("--capture-dir", o.capture_dir);
  if (o.pause_on_focus_loss) args.push_back("--pause-on-focus-loss");
  return args;
}

struct Parsed {
  bool accepted = false;
  int status = -1;
  HostOptions options;
};

// The parser prints help, versions and errors: to nowhere here, so that fuzzing stays fast.
Parsed Parse(const std::vector<std::string>& args) {
  std::vector<std::string> owned = {"intro"};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  static void (*const kNoProgram)() = [] {};
  const ProgramInfo program = {"intro", "INTRO", kNoProgram};
  Parsed parsed;
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(g_null_fd, 1);
  dup2(g_null_fd, 2);
  parsed.accepted =
      ParseHostOptions(static_cast<int>(owned.size()), argv.data(), program, parsed.options, &parsed.status);
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(g_stdout_fd, 1);
  dup2(g_stderr_fd, 2);
  return parsed;
}

bool InRange(long value, long low, long high) { return value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_null_fd = open("/dev/null", O_WRONLY);
  g_stdout_fd = dup(1);
  g_stderr_fd = dup(2);
  if (g_null_fd < 0 || g_stdout_fd < 0 || g_stderr_fd < 0) {
    std::perror("options_fuzz: cannot set up the silenced output");
    std::exit(1);
  }
  // Sanitizer reports keep the real standard error while the parser's output is silenced.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(g_stderr_fd)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  size_t start = 0;
  while (start < size && args.size() < kMaxArguments) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    args.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
    start = end + 1;
  }
  const Parsed first = Parse(args);
  const Parsed second = Parse(args);
  if (first.accepted != second.accepted || first.status != second.status ||
      WrittenBack(first.options) != WrittenBack(second.options)) {
    Violation("the same arguments parsed differently", args);
  }
  if (!first.accepted) {
    if (first.status != 0 && first.status != kExitUsage) Violation("refused with a status other than 0 or 2", args);
    return 0;
  }
  const HostOptions& o = first.options;
  if (!InRange(o.gif_scale, 1, 2) || !InRange(o.memory_kb, 64, 640) || !InRange(o.speed_percent, 10, 1000) ||
      !InRange(o.window_scale, 1, 8) || !InRange(o.video_width, 160, 3840) || !InRange(o.video_height, 100, 2880)) {
    Violation("accepted a number out of its range", args);
  }
  for (size_t i = 1; i < o.key_events.size(); ++i) {
    if (o.key_events[i].time_ns < o.key_events[i - 1].time_ns) Violation("key events out of time order", args);
  }
  for (const ScreenshotRequest& s : o.screenshots) {
    if (s.path.empty()) Violation("a screenshot without a file", args);
  }
  // The release of a tap in the last tenth of a second a key script can name has no written form.
  if (!o.key_events.empty() && o.key_events.back().time_ns > kLatestWrittenNs) return 0;
  const std::vector<std::string> written = WrittenBack(o);
  const Parsed reparsed = Parse(written);
  if (!reparsed.accepted) Violation("accepted options, written back, are refused", written);
  if (WrittenBack(reparsed.options) != written) Violation("accepted options, written back, parse to others", written);
  return 0;
}
