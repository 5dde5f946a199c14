// The per-frame work of the intro: lighting, clearing the band, and the copy to the screen.
#include <benchmark/benchmark.h>

#include "bench/bench_machine.h"
#include "intro/bump_renderer.h"
#include "intro/intro.h"
#include "pc/model/emulated_pc.h"

namespace {

void BM_RenderBumpFrame(benchmark::State& state) {
  SilentHost host;
  PrepareTitleFrame(host);
  for (auto _ : state) {
    RenderBumpFrame();  // the light walks its whole path over the iterations
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderBumpFrame);

void BM_FillRunBand(benchmark::State& state) {
  SilentHost host;
  PrepareTitleFrame(host);
  for (auto _ : state) {
    FillRun(8000, 10880, FrameBuffer, 0);
  }
  state.SetBytesProcessed(state.iterations() * 10880 * 4);
}
BENCHMARK(BM_FillRunBand);

// Each copy stores 64000 bytes to video memory at the pace of the CPU and the bus (about
// 1.1 ms on the default machine's PCI bus), in runs that end where the beam begins a line, and
// the refreshes that fall into it are rendered for the host.
void BM_CopySurfaceToScreen(benchmark::State& state) {
  SilentHost host;
  PrepareTitleFrame(host);
  const uint64_t start_ns = ExactMachineTimeNs();
  for (auto _ : state) {
    CopySurface(FrameBuffer, Screen);
  }
  state.counters["emulated_ns_per_copy"] =
      static_cast<double>(ExactMachineTimeNs() - start_ns) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_CopySurfaceToScreen);

}  // namespace
