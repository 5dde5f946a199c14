// A whole retrace-paced fade: its wall-clock cost, and the emulated time it stands for.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "draw/draw.h"
#include "palette/palette.h"
#include "pc/model/emulated_pc.h"

namespace {

void BM_FadeToBlack(benchmark::State& state) {
  SilentHost host;
  PowerOn(MachineConfig{}, &host);
  SetVideoMode(0x13);
  uint64_t emulated_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetVideoMode(0x13);  // the default colours again, so every fade has work to do
    const uint64_t start_ns = MachineTimeNs();
    state.ResumeTiming();
    FadeToBlack();
    emulated_ns += MachineTimeNs() - start_ns;
  }
  state.counters["emulated_ns_per_fade"] = static_cast<double>(emulated_ns) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FadeToBlack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
