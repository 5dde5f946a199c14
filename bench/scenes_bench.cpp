// Composing the two scenes: text, noise and smoothing of both surfaces.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "intro/scenes.h"

namespace {

// The random sequence simply continues from one composition to the next, as in the intro.
void BM_ComposeTitleScene(benchmark::State& state) {
  SilentHost host;
  PrepareTitleFrame(host);
  for (auto _ : state) {
    ComposeTitleScene();
  }
}
BENCHMARK(BM_ComposeTitleScene)->Unit(benchmark::kMicrosecond);

void BM_ComposeGreetingsScene(benchmark::State& state) {
  SilentHost host;
  PrepareTitleFrame(host);
  for (auto _ : state) {
    PrepareGreetingsPalette();
    ComposeGreetingsScene();
  }
}
BENCHMARK(BM_ComposeGreetingsScene)->Unit(benchmark::kMicrosecond);

}  // namespace
