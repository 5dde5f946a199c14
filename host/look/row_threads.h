// A picture's rows drawn on several threads at once: the caller's own and workers that wait
// between pictures, so that a large picture (fullscreen on a 4K screen) is done within a
// display frame.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class RowThreads {
 public:
  // Up to `threads` threads a picture, the caller's included; 1 draws on the caller's alone.
  explicit RowThreads(int threads);
  ~RowThreads();
  RowThreads(const RowThreads&) = delete;
  RowThreads& operator=(const RowThreads&) = delete;

  // Calls draw(first_row, end_row) for `bands` disjoint bands that together cover
  // [0, rows), each on a thread of its own (bands from 1 to threads()); returns when all
  // are drawn.
  void Run(int rows, int bands, const std::function<void(int, int)>& draw);
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

 private:
  void Work(int worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int, int)>* draw_ = nullptr;
  int rows_ = 0;
  int bands_ = 0;
  unsigned generation_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
};

// How many threads a picture of `pixels` gets: one under 2 million pixels (a 1600x1200
// window), then one for each million, at most `most` and the machine's cores.
int RowBandsFor(long long pixels, int most);
// The most RowBandsFor gives any picture: `most` or the machine's cores, the fewer.
int MostRowBands(int most);
