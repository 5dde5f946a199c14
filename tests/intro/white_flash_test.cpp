// The white flash between the scenes: DAC entry 0 stays white while the next scene is
// composed, so the refreshes show it for as long as the composition takes on the machine,
// after the title pass and after the greetings pass alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/draw.h"
#include "host/program_variables/program_variables.h"
#include "host/program_variables/scene_machine.h"
#include "intro/intro.h"
#include "intro/scenes.h"
#include "palette/palette.h"
#include "pc/model/machine.h"
#include "pc/model/machine_time.h"
#include "pc/model/vga.h"

namespace {

// Counts the refreshes of each white flash and stops the run after the second one.
class FlashCounter final : public MachineHost {
 public:
  void OnRefresh(const Frame& frame) override {
    const bool white = frame.mode == 0x13 && frame.dac[0] == 63 && frame.dac[1] == 63 && frame.dac[2] == 63;
    if (white && !in_flash_) flashes.push_back(0);
    if (white) ++flashes.back();
    if (!white && in_flash_ && flashes.size() == 2) StopMachine(0);
    in_flash_ = white;
  }
  void OnConsoleOutput(uint8_t) override {}
  std::vector<int> flashes;  // refreshes of each flash, in order

 private:
  bool in_flash_ = false;
};

// The emulated time a piece of the intro's work takes on the running machine.
template <typename Work>
uint64_t TimeOf(Work work) {
  const uint64_t start_ns = NowNs();
  work();
  return NowNs() - start_ns;
}

struct Compositions {
  uint64_t greetings_ns;  // the flash's work after the title pass, to the greetings on the screen
  uint64_t title_ns;      // after the greetings pass, to entry 0 turning black again
};

// The compositions on their own, from a fresh start of the machine and the program.
Compositions TimeCompositions(const MachineConfig& config) {
  class Quiet final : public MachineHost {
    void OnRefresh(const Frame&) override {}
    void OnConsoleOutput(uint8_t) override {}
  } host;
  PowerOnForScenes(config, &host);
  Compositions times{};
  ComposeTitleScene();
  times.greetings_ns = TimeOf([] {
    PrepareGreetingsPalette();
    ComposeGreetingsScene();
    CopySurface(FrameBuffer, Screen);
  });
  // The title composition turns entry 0 black before it sets its ramps.
  times.title_ns = TimeOf(ComposeTitleScene) - TimeOf(SetTitleRamps);
  PowerOn(MachineConfig{}, nullptr);
  return times;
}

// A span of d holds floor(d / period) or one more refresh, as it falls.
void ExpectRefreshesOf(int refreshes, uint64_t span_ns, const char* what) {
  const int whole = static_cast<int>(span_ns / FramePeriodNs());
  EXPECT_GE(refreshes, whole) << what;
  EXPECT_LE(refreshes, whole + 1) << what;
}

TEST(WhiteFlash, LastsAsManyRefreshesAsTheCompositionAfterBothPasses) {
  for (const char* name : {kDefaultMachine.name, "486dx2-66"}) {
    SCOPED_TRACE(name);
    const MachineConfig config = MachineConfigFor(*FindMachinePreset(name));
    const Compositions times = TimeCompositions(config);
    FlashCounter host;
    ResetProgramVariables();
    PowerOn(config, &host);
    RunProgram(IntroMain);
    ASSERT_EQ(host.flashes.size(), 2u);
    ExpectRefreshesOf(host.flashes[0], times.greetings_ns, "after the title pass");
    ExpectRefreshesOf(host.flashes[1], times.title_ns, "after the greetings pass");
    EXPECT_GE(host.flashes[1], 2) << "a composition takes longer than a refresh on these machines";
    ::testing::Test::RecordProperty(std::string("flash_refreshes_") + name,
                                    std::to_string(host.flashes[0]) + "," + std::to_string(host.flashes[1]));
    PowerOn(MachineConfig{}, nullptr);
  }
}

}  // namespace
