// The emulated intro's frames, sampled where a real display could show them.
#include "tests/dos/emulated_intro.h"

#include <cstring>

#include "host/capture/capture.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"
#include "pc/model/machine.h"
#include "tests/support/program_variables.h"
#include "tests/support/test_machine.h"

namespace {

constexpr size_t kPixels = 320 * 200;

// The intro copies each finished frame to Screen in one CopySurface, and the emulated PC
// charges the bus time of that copy after making it: the display holds the new frame, with
// the DAC as it was at the copy, for the whole charge. At 10% machine speed the charge of a
// 64000-byte copy is about 143 ms, ten refreshes, so the first refresh after the pixels
// change is exactly "Screen and DAC right after the CopySurface", and no drawn frame is
// missed between two refreshes. The program runs the same at any speed; only the time
// between refreshes changes.
constexpr uint32_t kSamplingSpeedPercent = 10;

class FrameSampler : public MachineHost {
 public:
  FrameSampler(std::vector<DrawnFrame>& frames, int passes) : frames_(frames), passes_(passes) {}

  void OnRefresh(const Frame& frame) override {
    if (frame.mode != 0x13) return;
    if (have_previous_ && std::memcmp(previous_.data(), frame.pixels, kPixels) == 0) return;
    std::memcpy(previous_.data(), frame.pixels, kPixels);
    have_previous_ = true;
    // FrameCounter counts 1..201 in a pass and is 0 at the greetings composition (and at the
    // first picture, the one the mode set cleared): a count that does not grow begins the
    // next pass.
    int pass = 0;
    if (!frames_.empty()) pass = frames_.back().pass + (FrameCounter <= frames_.back().frame_count ? 1 : 0);
    if (pass == passes_) StopMachine(0);
    DrawnFrame drawn;
    drawn.pass = pass;
    drawn.frame_count = FrameCounter;
    drawn.pixels.assign(frame.pixels, frame.pixels + kPixels);
    drawn.dac.assign(frame.dac, frame.dac + 768);
    frames_.push_back(std::move(drawn));
  }
  void OnConsoleOutput(uint8_t) override {}

 private:
  std::vector<DrawnFrame>& frames_;
  int passes_;
  std::vector<uint8_t> previous_ = std::vector<uint8_t>(kPixels);
  bool have_previous_ = false;
};

}  // namespace

std::vector<DrawnFrame> EmulatedIntroFrames(const uint8_t* rom_font_8x16, int passes) {
  std::vector<DrawnFrame> frames;
  FrameSampler sampler(frames, passes);
  MachineConfig config;
  config.rom_font_8x16 = rom_font_8x16;
  config.speed_percent = kSamplingSpeedPercent;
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
