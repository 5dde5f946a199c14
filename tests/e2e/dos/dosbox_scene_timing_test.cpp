// INTRO.EXE in DOSBox and the emulated intro at the same cycle setting (20000, no bus time):
// the scene passes last as long (within 10 %) and the white flashes as many refreshes (within
// one). DOSBox's side is counted in its own capture's frames, so host load only makes the run
// longer (about 40 s of the host's).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cost_table/dosbox_speed_run.h"
#include "tests/support/run_process.h"
#include "tools/scene_passes.h"

namespace {

constexpr int kCycles = 20000;
constexpr int kPasses = 2;
constexpr double kPassTolerance = 0.10;
constexpr double kFlashToleranceRefreshes = 1.0;

// The mean of each scene's values.
std::map<std::string, double> Means(const std::map<std::string, std::vector<double>>& values) {
  std::map<std::string, double> means;
  for (const auto& [scene, list] : values) {
    double sum = 0;
    for (double value : list) sum += value;
    means[scene] = sum / static_cast<double>(list.size());
  }
  return means;
}

TEST(DosBoxSceneTiming, PassesAndFlashesAgreeWithTheEmulatedIntroAt20000Cycles) {
  const std::string missing = MissingDosBoxSpeedTools();
  if (!missing.empty()) GTEST_SKIP() << missing << " not installed (scripts/setup.sh installs them)";

  SpeedFigures dosbox;
  std::string error;
  ASSERT_TRUE(MeasureDosBoxSpeed(MakeTempDir("dosbox_scene_timing"), kCycles, kPasses, 240, dosbox, error)) << error;
  std::map<std::string, std::vector<double>> dosbox_pass_lists;
  for (const SceneRun& pass : dosbox.passes)
    dosbox_pass_lists[pass.scene].push_back(pass.refreshes / dosbox.refresh_hz);
  const std::map<std::string, double> dosbox_passes = Means(dosbox_pass_lists);
  // The flash before a scene is that scene's composition.
  const std::map<std::string, double> dosbox_flashes = {{"title", dosbox.title_flash_refreshes},
                                                        {"greetings", dosbox.greetings_flash_refreshes}};

  MachineConfig config;
  config.cycles_per_ms = kCycles;
  config.video_bus = VideoBus::kNone;
  std::map<std::string, std::vector<double>> emulated_pass_lists, emulated_flash_lists;
  for (const ScenePass& pass : MeasureScenePasses(config, kPasses)) {
    const std::string scene = pass.title ? "title" : "greetings";
    emulated_pass_lists[scene].push_back(pass.pass_s);
    emulated_flash_lists[scene].push_back(pass.flash_refreshes);
  }
  const std::map<std::string, double> emulated_passes = Means(emulated_pass_lists);
  const std::map<std::string, double> emulated_flashes = Means(emulated_flash_lists);

  for (const std::string scene : {"greetings", "title"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(dosbox_passes.count(scene) && emulated_passes.count(scene))
        << "no " << scene << " pass measured (DOSBox " << dosbox_passes.size() << " scenes, emulated "
        << emulated_passes.size() << ")";
    const double d = dosbox_passes.at(scene), e = emulated_passes.at(scene);
    std::printf("%s pass: DOSBox %.3f s, emulated %.3f s\n", scene.c_str(), d, e);
    EXPECT_LE(std::fabs(e - d), d * kPassTolerance)
        << scene << " pass: emulated " << e << " s, DOSBox " << d << " s (more than 10 % apart)";
    const double d_flash = dosbox_flashes.at(scene);
    ASSERT_GE(d_flash, 0) << "no flash before the " << scene << " in DOSBox's capture";
    ASSERT_TRUE(emulated_flashes.count(scene)) << "no flash before the " << scene << " on the emulated PC";
    const double e_flash = emulated_flashes.at(scene);
    std::printf("flash before the %s: DOSBox %.1f refreshes, emulated %.1f\n", scene.c_str(), d_flash, e_flash);
    EXPECT_LE(std::fabs(e_flash - d_flash), kFlashToleranceRefreshes)
        << "flash before the " << scene << ": emulated " << e_flash << " refreshes, DOSBox " << d_flash;
  }
}

}  // namespace
