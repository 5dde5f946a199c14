// Workers that each draw one band of a picture's rows, woken once a picture.
#include "host/look/row_threads.h"

#include <algorithm>

// Splits a picture's rows into bands, the caller drawing band 0 and worker n band n. Run publishes
// the job under the mutex and raises the generation, which wakes the workers; those with a band
// draw it unlocked, then count themselves off. The job fields hold one picture, so calls to Run
// must not overlap.
RowThreads::RowThreads(int threads) {
  for (int worker = 1; worker < threads; ++worker) workers_.emplace_back(&RowThreads::Work, this, worker);
}

RowThreads::~RowThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

namespace {

// Neighbouring bands share this bound, so they neither overlap nor leave gaps: 10 rows in 3 bands
// split at 0, 3, 6 and 10.
int BandStart(int band, int bands, int rows) { return static_cast<int>(static_cast<long long>(rows) * band / bands); }

}  // namespace

void RowThreads::Run(int rows, int bands, const std::function<void(int, int)>& draw) {
  bands = std::clamp(bands, 1, threads());
  if (bands == 1) {
    draw(0, rows);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    draw_ = &draw;
    rows_ = rows;
    bands_ = bands;
    pending_ = bands - 1;
    ++generation_;
  }
  start_.notify_all();
  draw(0, BandStart(1, bands, rows));
  std::unique_lock<std::mutex> lock(mutex_);
  // Workers call through a pointer to the caller's `draw`, so it must stay alive until the last
  // band is done.
  done_.wait(lock, [this] { return pending_ == 0; });
  draw_ = nullptr;
}

void RowThreads::Work(int worker) {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // Leaves pending_ alone, since Run counted only the workers below bands_.
    if (worker >= bands_) continue;  // this picture needs fewer bands
    const std::function<void(int, int)>* draw = draw_;
    const int first = BandStart(worker, bands_, rows_);
    const int end = BandStart(worker + 1, bands_, rows_);
    lock.unlock();
    (*draw)(first, end);
    lock.lock();
    if (--pending_ == 0) done_.notify_one();
  }
}

int MostRowBands(int most) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::max(1, std::min(most, cores));
}

int RowBandsFor(long long pixels, int most) {
  constexpr long long kOneThreadPixels = 2000000;
  constexpr long long kPixelsAThread = 1000000;
  if (pixels < kOneThreadPixels) return 1;
  // Rounded up: 2,500,000 pixels want 3 threads.
  const long long wanted = (pixels + kPixelsAThread - 1) / kPixelsAThread;
  return static_cast<int>(std::min<long long>(wanted, MostRowBands(most)));
}
