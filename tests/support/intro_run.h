// Runs the intro headless as a child process with a key script, and reads back what it
// left: exit status, console output, the refresh trace, the port 60h log and pictures.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/png_file.h"
#include "host/shared/key_script.h"
#include "tests/support/run_logs.h"
#include "tests/support/scene_palettes.h"

// One item of a key script: "down", "up" or "tap" of a key name at an emulated time.
struct KeyAction {
  uint64_t time_ns;
  const char* action;
  const char* key;
};

struct IntroRunRequest {
  std::vector<KeyAction> keys;
  uint64_t until_ns = 0;
  bool keep_frames = false;  // every refresh as a PNG
  uint32_t memory_kb = 0;    // 0: the default
  std::vector<uint64_t> screenshot_times_ns;
};

struct IntroRun {
  std::string dir;  // removed when the last copy of the run goes away
  int exit_status = -1;
  bool timed_out = false;  // killed by the wall-clock safety limit
  std::string out;
  std::string err;
  std::vector<TraceEntry> trace;
  std::vector<PortSample> reads;

  // The refresh with this number (needs keep_frames), or the i-th requested screenshot.
  IndexedImage Frame(uint64_t number) const;
  IndexedImage Screenshot(size_t i) const;

  std::shared_ptr<void> dir_remover;
};

constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint64_t kNsPerMs = 1000000;

// The scenarios' machine: 20000 cycles a millisecond (50 ns a cycle, so every gap made of
// known work is a whole number of nanoseconds) and no video bus time. A frame then lasts
// several refreshes and its copy to the screen under a millisecond, so each drawn frame is
// shown whole for a while.
constexpr uint32_t kScenarioCyclesPerMs = 20000;
constexpr uint64_t kScenarioNsPerCycle = 50;

std::string KeyScript(const std::vector<KeyAction>& keys);

IntroRun RunIntro(const std::string& name, const IntroRunRequest& request);

// A DAC entry of a captured picture, back in 6 bits.
Rgb PaletteColor(const IndexedImage& image, int index);
// The largest component of entries first..last.
int BrightestComponent(const IndexedImage& image, int first, int last);

// Index of the first read after time_ns, or reads.size().
size_t FirstReadAfter(const std::vector<PortSample>& reads, uint64_t time_ns);
