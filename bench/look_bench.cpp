// The monitor look's pass over a busy frame at the window's and the screenshots' sizes, and
// the window's plain scaling it replaces (megapixels a second as items).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "harness/busy_frame.h"
#include "host/look/monitor_look.h"
#include "host/window/scaled_picture.h"

namespace {

// Arguments: frame width (320 or 720), output width, output height.
void BM_MonitorLook(benchmark::State& state, Look look) {
  const int frame_width = static_cast<int>(state.range(0));
  const auto frame = BusyFrame(frame_width, frame_width == 320 ? 200 : 400);
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  MonitorPicture monitor;
  for (auto _ : state) {
    // A new DAC every frame, as in a fade: the colour tables are made again each time.
    frame->dac[0] = static_cast<uint8_t>((frame->dac[0] + 1) & 0x3F);
    monitor.Draw(*frame, look, width, height, kArgb8888, reinterpret_cast<uint8_t*>(out.data()), width * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_ScaledPicture(benchmark::State& state) {
  const int frame_width = static_cast<int>(state.range(0));
  const int frame_height = frame_width == 320 ? 200 : 400;
  const auto frame = BusyFrame(frame_width, frame_height);
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i) * 0x010101u;
  for (auto _ : state) {
    WriteScaledPicture(frame->pixels, frame_width, frame_height, colours, reinterpret_cast<uint8_t*>(out.data()), width,
                       height, width * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void Sizes(benchmark::internal::Benchmark* bench) {
  for (const int frame_width : {320, 720}) {
    bench->Args({frame_width, 1600, 1200})->Args({frame_width, 1920, 1440})->Args({frame_width, 2880, 2160});
  }
}

BENCHMARK_CAPTURE(BM_MonitorLook, crt, Look::kCrt)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_MonitorLook, sharp, Look::kSharp)->Apply(Sizes);
BENCHMARK(BM_ScaledPicture)->Apply(Sizes);

}  // namespace
