// The intro run headless in-process: its first cycle (fade, title pass, greetings pass, Esc
// held once the second title pass has begun, the closing fade and the credit line), and
// thirty seconds of its scene loop.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_machine.h"
#include "tests/support/program_variables.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"

namespace {

// The second title pass begins at about 6.8 s of emulated time.
constexpr uint64_t kEscapeDownNs = 7000000000;

// Runs the intro to its end (Esc held) or to a time limit; reports emulated seconds per wall
// second, the speed of a headless run without captures.
void RunIntro(benchmark::State& state, uint64_t escape_down_ns, uint64_t time_limit_ns) {
  SilentHost host;
  double emulated_s = 0;
  double wall_s = 0;
  for (auto _ : state) {
    ResetProgramVariables();
    MachineConfig config;
    config.time_limit_ns = time_limit_ns;
    PowerOn(config, &host);
    if (escape_down_ns != 0) ScheduleKeyEvent({escape_down_ns, Key::kEscape, true});
    const auto started = std::chrono::steady_clock::now();
    const RunResult result = RunProgram(IntroMain);
    wall_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    emulated_s += static_cast<double>(result.time_ns) / 1e9;
    const bool expected = escape_down_ns != 0 ? result.end == RunEnd::kExited && result.status == 0
                                              : result.end == RunEnd::kTimeLimit;
    if (!expected) {
      state.SkipWithError("the intro did not end as expected");
      break;
    }
  }
  if (wall_s > 0) state.counters["emulated_s_per_wall_s"] = emulated_s / wall_s;
  state.counters["emulated_s_per_run"] = emulated_s / static_cast<double>(state.iterations());
}

void BM_IntroFirstCycle(benchmark::State& state) { RunIntro(state, kEscapeDownNs, UINT64_MAX); }
BENCHMARK(BM_IntroFirstCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thirty seconds of the scene loop: title and greetings passes over and over.
void BM_IntroThirtySeconds(benchmark::State& state) { RunIntro(state, 0, 30000000000ULL); }
BENCHMARK(BM_IntroThirtySeconds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
