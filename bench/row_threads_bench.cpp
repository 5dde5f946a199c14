// The window's picture at a 4K screen's fullscreen size (2880x2160) drawn on 1, 2, 4 and 8
// threads: the wall-clock time a display frame waits for it (megapixels a second as items).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/look/monitor_look.h"
#include "host/look/row_threads.h"

namespace {

// Arguments: frame width (320 or 720), threads.
void BM_MonitorLookOnThreads(benchmark::State& state) {
  const int frame_width = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  auto frame = std::make_unique<Frame>();
  frame->width = static_cast<uint16_t>(frame_width);
  frame->height = static_cast<uint16_t>(frame_width == 320 ? 200 : 400);
  for (int i = 0; i < frame->width * frame->height; ++i) {
    frame->pixels[i] = static_cast<uint8_t>((i * 37 + i / frame_width * 11) & 0xFF);
  }
  for (int i = 0; i < 768; ++i) frame->dac[i] = static_cast<uint8_t>((i * 29) % 64);
  constexpr int kWidth = 2880, kHeight = 2160;
  std::vector<uint32_t> out(static_cast<size_t>(kWidth) * kHeight);
  uint8_t* pixels = reinterpret_cast<uint8_t*>(out.data());
  MonitorPicture monitor;
  RowThreads row_threads(threads);
  for (auto _ : state) {
    frame->dac[0] = static_cast<uint8_t>((frame->dac[0] + 1) & 0x3F);
    monitor.Prepare(*frame, Look::kCrt, kWidth, kHeight, kArgb8888);
    row_threads.Run(kHeight, threads, [&](int first, int end) { monitor.DrawRows(first, end, pixels, kWidth * 4); });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(BM_MonitorLookOnThreads)
    ->ArgsProduct({{320, 720}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
