// The intro's first cycle run headless in-process: fade, title pass, greetings pass, Esc
// held once the second title pass has begun, the closing fade and the credit line. Reports
// emulated seconds per wall second on the default machine and on DOSBox's 20000 cycles.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_machine.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"
#include "tests/support/program_variables.h"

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

void RunFirstCycles(benchmark::State& state, const MachineConfig& config) {
  double emulated_s = 0;
  double wall_s = 0;
  for (auto _ : state) {
    FirstCycleHost host;
    ResetProgramVariables();
    PowerOn(config, &host);
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = RunProgram(IntroMain);
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    emulated_s += static_cast<double>(result.time_ns) / 1e9;
    if (result.end != RunEnd::kExited || result.status != 0) {
      state.SkipWithError("the intro did not exit with code 0");
      break;
    }
  }
  if (wall_s > 0) state.counters["emulated_s_per_wall_s"] = emulated_s / wall_s;
  state.counters["emulated_s_per_run"] = emulated_s / static_cast<double>(state.iterations());
}

void BM_IntroFirstCycle(benchmark::State& state) { RunFirstCycles(state, MachineConfig{}); }
BENCHMARK(BM_IntroFirstCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IntroFirstCycleAt20000Cycles(benchmark::State& state) {
  MachineConfig config;
  config.cycles_per_ms = 20000;
  config.video_bus = VideoBus::kNone;
  RunFirstCycles(state, config);
}
BENCHMARK(BM_IntroFirstCycleAt20000Cycles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
