// --play: the runs that play.sh makes, so that every message about the options stays the
// program's own and play.sh only builds and hands its arguments on.
#include "host/run/play_defaults.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/files_and_signals/stop_signals.h"
#include "host/run/run_steps.h"
#include "host/shared/exit_status.h"
#include "host/shared/frame_trace.h"
#include "host/shared/standard_streams.h"

namespace {

constexpr uint64_t kTimingLimitNs = 600'000'000'000;

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool Given(const HostOptions& options, const std::string& name) {
  for (const std::string& given : options.given) {
    if (given == name) return true;
  }
  return false;
}

bool WindowOnlyGiven(const HostOptions& options) {
  for (const std::string& given : options.given) {
    if (IsWindowOnlyOption(given)) return true;
  }
  return false;
}

// The current folder as the shell that started us names it, when $PWD is that folder.
std::string CurrentFolder() {
  std::error_code error;
  const char* pwd = std::getenv("PWD");
  if (pwd != nullptr && pwd[0] == '/' && std::filesystem::equivalent(pwd, ".", error)) return pwd;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::string(".") : here.string();
}

void Say(const std::string& line) {
  WriteStandardOutput(line.data(), line.size());
  FlushStandardOutput();
}

// Watches the refreshes of the timing run for the title's return.
class FirstCycleHost final : public MachineHost {
 public:
  void OnRefresh(const Frame& frame) override {
    if (PendingStopStatus() != 0) StopMachine(PendingStopStatus());
    if (frame.mode != 0x13) return;
    const uint32_t dac = FrameDacCrc(frame);
    if (!have_dac_ || dac != dac_) {
      if (count_ >= 3) stable_.push_back(dac_);
      dac_ = dac;
      have_dac_ = true;
      count_ = 0;
    }
    if (++count_ == 2) second_ns_ = frame.time_ns;
    if (count_ != 3) return;
    // Not the stable palette just before this one: a fade passes through it.
    for (size_t i = 0; i + 1 < stable_.size(); ++i) {
      if (stable_[i] == dac_) {
        found_ = true;
        StopMachine(0);
      }
    }
  }
  void OnConsoleOutput(uint8_t) override {}
  void OnKeyboardPortRead(uint64_t, uint8_t) override {}

  bool found() const { return found_; }
  uint64_t second_ns() const { return second_ns_; }

 private:
  bool have_dac_ = false;
  uint32_t dac_ = 0;
  int count_ = 0;
  std::vector<uint32_t> stable_;
  uint64_t second_ns_ = 0;
  bool found_ = false;
};

}  // namespace

FirstCycleResult FindFirstSceneCycle(const ProgramInfo& program, MachineConfig config) {
  config.time_limit_ns = kTimingLimitNs;
  FirstCycleHost host;
  PowerOn(config, &host);
  const RunResult run = RunProgram(program.main);
  if (program.reset_variables != nullptr) program.reset_variables();  // the real run loads it afresh
  FirstCycleResult result;
  if (host.found()) {
    // The time as six significant digits of seconds, the key at microseconds, the end at whole seconds.
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(host.second_ns()) / 1e9);
    const double seconds = std::strtod(text, nullptr);
    std::snprintf(text, sizeof text, "%.6f:down:esc", seconds);
    result.keys = text;
    std::snprintf(text, sizeof text, "%.0f", seconds + 60.5);
    result.until = text;
    result.found = FirstCycle::kFound;
  } else if (run.end == RunEnd::kStopped) {
    result.stop_status = run.status;
  } else if (run.end == RunEnd::kTimeLimit) {
    result.found = FirstCycle::kTooLong;
  }
  return result;
}

int PlayAsPlaySh(const std::vector<std::string>& arguments, const HostOptions& given, const ProgramInfo& program,
                 const Hosts& hosts) {
  const bool headless = Given(given, "--headless");
  const bool window_tried = HasDisplay();
  if (window_tried) {
    const int status = RunArguments(arguments, program, hosts, false);
    if (status != kExitNoDisplay) return status;
    if (program.reset_variables != nullptr) program.reset_variables();
  }
  // Asked for a window: the program itself says why there is none (or has said it already).
  if (WindowOnlyGiven(given) && !headless) {
    return window_tried ? kExitNoDisplay : RunArguments(arguments, program, hosts, false);
  }

  std::vector<std::string> defaults;
  if (!headless) defaults.push_back("--headless");
  if (!Given(given, "--record")) {
    defaults.insert(defaults.end(), {"--record", CurrentFolder() + "/" + program.name + ".gif"});
  }
  // The options are read first, with stand-ins for the defaults still to be found: a bad or
  // repeated one is its own one line, and nothing runs.
  std::vector<std::string> checked = defaults;
  if (!Given(given, "--keys")) checked.insert(checked.end(), {"--keys", "0:tap:esc"});
  if (!Given(given, "--until")) checked.insert(checked.end(), {"--until", "60"});
  checked.insert(checked.end(), arguments.begin(), arguments.end());
  if (const int status = RunArguments(checked, program, hosts, true); status != 0) return status;

  std::string until = "60";
  if (!Given(given, "--keys")) {
    if (program.play_keys != nullptr) {
      defaults.insert(defaults.end(), {"--keys", program.play_keys});
    } else {
      std::vector<const char*> argv{program.name};
      for (const std::string& word : checked) argv.push_back(word.c_str());
      HostOptions options;
      ParseCommandLine(static_cast<int>(argv.size()), argv.data(), program, options);
      MachineConfig config;
      GlyphTable rom_font{};
      if (TimingMachine(options, program, config, rom_font)) {
        const FirstCycleResult cycle = FindFirstSceneCycle(program, config);
        if (cycle.stop_status != 0) return ReportPendingStop(program);
        if (cycle.found == FirstCycle::kFound) {
          defaults.insert(defaults.end(), {"--keys", cycle.keys});
          until = cycle.until;
        } else if (cycle.found == FirstCycle::kTooLong) {
          Say(std::string(program.name) +
              ": its first cycle takes more than 600 emulated seconds here; recording 60 s\n");
        }  // else it ended before its cycle came round (too little memory, say): its run shows why
      }
    }
  }
  if (!Given(given, "--until")) defaults.insert(defaults.end(), {"--until", until});
  defaults.insert(defaults.end(), arguments.begin(), arguments.end());
  Say(std::string(program.name) + ": no display here; running it headless\n");
  return RunArguments(defaults, program, hosts, false);
}
