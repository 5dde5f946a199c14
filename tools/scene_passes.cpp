// Scene passes and flashes from the refreshes of an in-process run of the intro.
#include "tools/scene_passes.h"

#include "host/program_variables/program_variables.h"
#include "intro/intro.h"

namespace {

struct Refresh {
  double time_s;
  bool white;
  bool title_palette;  // entry 254 yellow, as the title shows it; green in the greetings
};

class RefreshLog final : public MachineHost {
 public:
  explicit RefreshLog(int flashes_wanted) : flashes_wanted_(flashes_wanted) {}
  void OnRefresh(const Frame& frame) override {
    const bool white = frame.mode == 0x13 && frame.dac[0] == 63 && frame.dac[1] == 63 && frame.dac[2] == 63;
    refreshes.push_back({static_cast<double>(frame.time_ns) / 1e9, white, frame.dac[254 * 3] != 0});
    if (!white && previous_white_ && ++flashes_ == flashes_wanted_) StopMachine(0);
    previous_white_ = white;
  }
  void OnConsoleOutput(uint8_t) override {}
  std::vector<Refresh> refreshes;

 private:
  int flashes_wanted_;
  int flashes_ = 0;
  bool previous_white_ = false;
};

struct Flash {
  size_t first, last;  // refresh indexes
};

}  // namespace

std::vector<ScenePass> MeasureScenePasses(const MachineConfig& config, int passes) {
  RefreshLog log(passes + 1);
  ResetProgramVariables();
  PowerOn(config, &log);
  RunProgram(IntroMain);
  PowerOn(MachineConfig{}, nullptr);  // the machine forgets the log before it goes
  const std::vector<Refresh>& r = log.refreshes;
  std::vector<Flash> flashes;
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    if (!r[i].white) continue;
    size_t last = i;
    while (last + 1 < r.size() && r[last + 1].white) ++last;
    if (last + 1 < r.size()) flashes.push_back({i, last});
    i = last;
  }
  const auto start = [&](const Flash& f) { return (r[f.first - 1].time_s + r[f.first].time_s) / 2; };
  const auto end = [&](const Flash& f) { return (r[f.last].time_s + r[f.last + 1].time_s) / 2; };
  std::vector<ScenePass> result;
  for (size_t k = 0; k + 1 < flashes.size(); ++k) {
    const Flash& flash = flashes[k];
    const size_t middle = (flash.last + flashes[k + 1].first) / 2;  // well inside the pass, its palette set
    result.push_back({r[middle].title_palette, end(flash) - start(flash),
                      static_cast<int>(flash.last - flash.first + 1), start(flashes[k + 1]) - end(flash)});
  }
  return result;
}
