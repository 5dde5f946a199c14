// The cost table sets the length of a scene pass and of a white flash: at DOSBox's fixed
// cycle settings and without bus time, the emulated intro's passes last as long as INTRO.EXE's
// in DOSBox (within 10 %) and its flashes as many refreshes (within one).
//
// DOSBox 0.74 figures of the DOS build the table was counted from, with
//   build/release/bin/dosbox_speed --cycles N --passes 2 --json
// (normal core, cycles=fixed N): the mean of the passes timed after the first flash, and of the
// flashes before the greetings and before the title. Re-measure them with the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "pc/model/vga.h"
#include "tools/scene_passes.h"

namespace {

struct DosBoxTiming {
  uint32_t cycles_per_ms;
  double pass_s;
  double greetings_flash_s;
  double title_flash_s;
};

constexpr DosBoxTiming kDosBox[] = {
    {8000, 18.36, 0.371, 0.357},
    {20000, 7.34, 0.157, 0.143},
    {40000, 3.67, 0.071, 0.071},
};

TEST(DosBoxTiming, PassesAndFlashesLastAsInDosBoxAtTheSameCycles) {
  const double refresh_s = 14268000e-9;
  for (const DosBoxTiming& dosbox : kDosBox) {
    SCOPED_TRACE("cycles " + std::to_string(dosbox.cycles_per_ms));
    MachineConfig config;
    config.cycles_per_ms = dosbox.cycles_per_ms;
    config.video_bus = VideoBus::kNone;
    const std::vector<ScenePass> passes = MeasureScenePasses(config, 2);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_FALSE(passes[0].title) << "the first flash leads to the greetings";
    EXPECT_TRUE(passes[1].title);
    for (const ScenePass& pass : passes) {
      EXPECT_NEAR(pass.pass_s, dosbox.pass_s, dosbox.pass_s * 0.1) << (pass.title ? "title" : "greetings");
      const double flash_s = pass.title ? dosbox.title_flash_s : dosbox.greetings_flash_s;
      // Both are whole refreshes (DOSBox's a mean of whole ones): compare them as counts.
      EXPECT_LE(std::labs(std::lround(pass.flash_s / refresh_s) - std::lround(flash_s / refresh_s)), 1)
          << (pass.title ? "title" : "greetings") << " flash of " << pass.flash_s << " s";
    }
  }
}

}  // namespace
