// The intro's first cycle run headless in-process: fade, title pass, greetings pass, Esc
// held once the second title pass has begun, the closing fade and the credit line.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_machine.h"
#include "tests/support/program_variables.h"
#include "intro/intro.h"
#include "pc/model/keyboard.h"

namespace {

// The second title pass begins at about 6.8 s of emulated time.
constexpr uint64_t kEscapeDownNs = 7000000000;

void BM_IntroFirstCycle(benchmark::State& state) {
  SilentHost host;
  double emulated_s = 0;
  double wall_s = 0;
  for (auto _ : state) {
    ResetProgramVariables();
    PowerOn(MachineConfig{}, &host);
    ScheduleKeyEvent({kEscapeDownNs, Key::kEscape, true});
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
BENCHMARK(BM_IntroFirstCycle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
