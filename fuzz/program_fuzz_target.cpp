// Fuzzes the whole programs through the keyboard: any scan codes, presses and releases at
// any times, Ctrl-Break and floods that overflow the BIOS buffer, fed to the intro or the
// font demo run headless to an end or a short time limit (2 to 6 emulated seconds, so that
// a run takes a fraction of a second under the sanitizers). A run must end with 0 or 255 (or
// reach the limit), a 255 has printed "^C", and an intro that ends with 0 has printed its
// credit line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fontdemo/fontdemo.h"
#include "harness/credit_line.h"
#include "host/program_variables/program_variables.h"
#include "intro/intro.h"
#include "pc/model/emulated_pc.h"

namespace {

// The intro ends 2.9 s after power-on at the earliest (Esc held from the start) and begins
// its second pass, the greetings, at 3.8 s: limits fall before, during and after both.
constexpr uint64_t kShortestLimitNs = 2000000000ULL;
constexpr uint64_t kLimitStepNs = 16000000;  // one unit of the limit byte: up to 6.08 s
constexpr uint64_t kTimeStepNs = 8000000;    // one unit of an event's delay byte

class QuietHost final : public MachineHost {
 public:
  void OnRefresh(const Frame&) override {}
  void OnConsoleOutput(uint8_t character) override { console += static_cast<char>(character); }
  std::string console;
};

[[noreturn]] void Violation(const char* what, const RunResult& result, const std::string& console) {
  std::fprintf(stderr, "violation: %s (end %d, status %d, at %llu ns)\nconsole: %s\n", what,
               static_cast<int>(result.end), result.status, static_cast<unsigned long long>(result.time_ns),
               console.c_str());
  std::abort();
}

}  // namespace

// Input: one byte choosing the program, one the time limit (2 s + 16 ms units), then events
// of three bytes: a delay in 8 ms units, a key, and an action (down, up, or a tap).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool intro = (data[0] & 1) == 0;
  QuietHost host;
  MachineConfig config;
  config.command = intro ? "INTRO" : "FONTDEMO";
  config.time_limit_ns = kShortestLimitNs + data[1] * kLimitStepNs;
  ResetProgramVariables();
  PowerOn(config, &host);
  uint64_t time_ns = 0;
  for (size_t i = 2; i + 2 < size; i += 3) {
    time_ns += data[i] * kTimeStepNs;
    const Key key = static_cast<Key>(1 + data[i + 1] % (static_cast<int>(Key::kCount) - 1));
    const int action = data[i + 2] % 3;
    bool queued = true;
    if (action == 2) {
      queued = ScheduleKeyEvent({time_ns, key, true}) && ScheduleKeyEvent({time_ns + 100000000, key, false});
    } else {
      queued = ScheduleKeyEvent({time_ns, key, action == 0});
    }
    if (!queued) break;
  }
  const RunResult result = RunProgram(intro ? IntroMain : FontDemoMain);
  if (result.end == RunEnd::kStopped) Violation("stopped without a host request", result, host.console);
  if (result.end == RunEnd::kExited && result.status != 0 && result.status != 255) {
    Violation("unexpected exit code", result, host.console);
  }
  // An intro that ends with 0 has written its credit. Written credit with any other end is
  // either a run stopped by the time limit during the credit's fade-in, or a Ctrl-Break acted
  // on at the line end right after the credit text ("^C" then follows it).
  const size_t credit = host.console.find(kCreditLine);
  const bool exited = result.end == RunEnd::kExited;
  if (intro && exited && result.status == 0 && credit == std::string::npos) {
    Violation("exit code 0 without the credit line", result, host.console);
  }
  if (intro && exited && result.status == 255 && credit != std::string::npos &&
      host.console.find("^C\r\n", credit) == std::string::npos) {
    Violation("exit code 255 after the credit line without ^C after it", result, host.console);
  }
  if (result.status == 255 && host.console.find("^C\r\n") == std::string::npos) {
    Violation("exit 255 without ^C", result, host.console);
  }
  return 0;
}
