// The cycle table sets the length of a scene pass and of a white flash: at DOSBox's fixed
// cycle settings and without bus time, the emulated intro's passes last as long as INTRO.EXE's
// in DOSBox (within 10 %) and its flashes as many refreshes (within one).
//
// DOSBox 0.74 figures of the DOS build the table was counted from, with
//   DOSBIN=build/dos/bin ../shared/tools/dosbox-speed/measure.py --cycles N --display :76 --out DIR
// (normal core, svga_s3): the mean of the passes timed after the first flash, and of the
// flashes before the greetings and before the title. Re-measure them with the table.
#include <gtest/gtest.h>

#include <cmath>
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
    {8000, 57.59, 0.695, 0.670},
    {20000, 23.07, 0.285, 0.270},
    {40000, 11.556, 0.140, 0.131},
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
      EXPECT_LE(std::fabs(pass.flash_s - flash_s), refresh_s) << (pass.title ? "title" : "greetings") << " flash";
    }
  }
}

}  // namespace
