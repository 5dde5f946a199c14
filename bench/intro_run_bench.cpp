// The intro run headless in-process: its first cycle (fade, title pass, greetings pass, Esc
// held once the second title pass has begun, the closing fade and the credit line) on the
// default machine and on DOSBox's 20000 cycles, and thirty seconds of its scene loop. Reports
// emulated seconds per wall second: the speed of a headless run without captures.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_machine.h"
#include "host/program_variables/program_variables.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "pc/model/emulated_pc.h"

namespace {

// Holds Esc from the first refresh of the second title pass: FrameCounter falls back at the
// end of each pass.
class FirstCycleHost final : public SilentHost {
 public:
  void OnRefresh(const Frame& frame) override {
    if (FrameCounter < last_count_ && ++passes_ended_ == 2) ScheduleKeyEvent({frame.time_ns, Key::kEscape, true});
    last_count_ = FrameCounter;
  }

 private:
  uint16_t last_count_ = 0;
  int passes_ended_ = 0;
};

// Runs the intro with a fresh Host each time, to its exit or to config's time limit.
template <typename Host>
void RunIntro(benchmark::State& state, const MachineConfig& config, RunEnd expected_end) {
  double emulated_s = 0;
  double wall_s = 0;
  for (auto _ : state) {
    Host host;
    ResetProgramVariables();
    PowerOn(config, &host);
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = RunProgram(IntroMain);
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    emulated_s += static_cast<double>(result.time_ns) / 1e9;
    if (result.end != expected_end || (expected_end == RunEnd::kExited && result.status != 0)) {
      state.SkipWithError("the intro did not end as expected");
      break;
    }
  }
  if (wall_s > 0) state.counters["emulated_s_per_wall_s"] = emulated_s / wall_s;
  state.counters["emulated_s_per_run"] = emulated_s / static_cast<double>(state.iterations());
}

void BM_IntroFirstCycle(benchmark::State& state) { RunIntro<FirstCycleHost>(state, MachineConfig{}, RunEnd::kExited); }
BENCHMARK(BM_IntroFirstCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IntroFirstCycleAt20000Cycles(benchmark::State& state) {
  MachineConfig config;
  config.cycles_per_ms = 20000;
  config.video_bus = VideoBus::kNone;
  RunIntro<FirstCycleHost>(state, config, RunEnd::kExited);
}
BENCHMARK(BM_IntroFirstCycleAt20000Cycles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thirty seconds of the scene loop on the default machine: title and greetings passes.
void BM_IntroThirtySeconds(benchmark::State& state) {
  MachineConfig config;
  config.time_limit_ns = 30000000000ULL;
  RunIntro<SilentHost>(state, config, RunEnd::kTimeLimit);
}
BENCHMARK(BM_IntroThirtySeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
