// The emulated intro's frames, sampled where a real display could show them.
#include "tests/e2e/dos/emulated_intro.h"

#include <cstring>

#include "host/capture/capture.h"
#include "host/program_variables/program_variables.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "pc/model/memory.h"
#include "tests/support/test_machine.h"

namespace {

constexpr size_t kPixels = 320 * 200;

// The intro's frames run several refreshes each at kSamplingCyclesPerMs, while a copy to the
// screen takes under a millisecond.
// The display builds each line when the beam reaches it, so the refresh during a copy shows
// the old picture above the beam and the new one below; the next refresh shows the new one
// whole. A drawn frame is therefore taken from the first refresh whose picture is the whole of
// video memory and differs from the last frame taken.
// The title palette shows entry 254 yellow (red and green alike, also while it fades in from
// black), the greetings palette shows it green.
bool TitlePalette(const Frame& frame) { return frame.dac[254 * 3] == frame.dac[254 * 3 + 1]; }

class FrameSampler : public MachineHost {
 public:
  FrameSampler(std::vector<DrawnFrame>& frames, int passes) : frames_(frames), passes_(passes) {}

  void OnRefresh(const Frame& frame) override {
    if (frame.mode != 0x13) return;
    if (std::memcmp(frame.pixels, &g_core.memory[kGraphicsMemoryStart], kPixels) != 0) return;  // torn
    if (!frames_.empty() && std::memcmp(frames_.back().pixels.data(), frame.pixels, kPixels) == 0) return;
    // A pass begins where the palette turns to the other scene's.
    int pass = 0, frame_count = 0;
    if (!frames_.empty()) {
      const bool scene_changed = TitlePalette(frame) != title_;
      pass = frames_.back().pass + (scene_changed ? 1 : 0);
      frame_count = scene_changed ? 1 : frames_.back().frame_count + 1;
    }
    title_ = TitlePalette(frame);
    if (pass == passes_) StopMachine(0);
    DrawnFrame drawn;
    drawn.pass = pass;
    drawn.frame_count = static_cast<uint16_t>(frame_count);
    drawn.pixels.assign(frame.pixels, frame.pixels + kPixels);
    drawn.dac.assign(frame.dac, frame.dac + 768);
    frames_.push_back(std::move(drawn));
  }
  void OnConsoleOutput(uint8_t) override {}

 private:
  std::vector<DrawnFrame>& frames_;
  int passes_;
  bool title_ = true;
};

}  // namespace

std::vector<DrawnFrame> EmulatedIntroFrames(const uint8_t* rom_font_8x16, int passes) {
  std::vector<DrawnFrame> frames;
  FrameSampler sampler(frames, passes);
  MachineConfig config;
  config.rom_font_8x16 = rom_font_8x16;
  config.cycles_per_ms = kSamplingCyclesPerMs;
  config.video_bus = VideoBus::kNone;
  config.command = "INTRO";
  ResetProgramVariables();
  PowerOn(config, &sampler);
  RunProgram(IntroMain);
  PowerOn(MachineConfig{}, nullptr);  // the machine forgets the sampler before it goes
  return frames;
}

Frame EmulatedIntroFinalScreen(const uint8_t* rom_font_8x16, int& exit_code) {
  MachineConfig config;
  config.rom_font_8x16 = rom_font_8x16;
  config.command = "INTRO";
  config.time_limit_ns = 60ull * 1000000000;
  ResetProgramVariables();
  PowerOnForTest(config);
  ScheduleKeyEvent({0, Key::kEscape, true});
  const RunResult result = RunProgram(IntroMain);
  exit_code = result.end == RunEnd::kExited ? result.status : -1;
  return CurrentPicture();
}

bool SamePicture(const IndexedImage& capture, const DrawnFrame& frame) {
  if (capture.width != 320 || capture.height != 200 || capture.pixels != frame.pixels) return false;
  for (int i = 0; i < 768; ++i) {
    if (capture.palette[i] != DacTo8Bit(frame.dac[i])) return false;
  }
  return true;
}
