/*
 * Runs one job on several bands at once, band 0 on the calling thread and each other band on its
 * own lasting thread. run publishes the job and its counters under mutex_, wakes the threads and
 * waits for remaining_ to reach zero.
 */
#include "engine/render/sdl/band_workers.h"

#include <algorithm>

namespace eng {

BandWorkers::BandWorkers(int bands) : bands_(std::max(1, bands)) {}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void BandWorkers::run(int n, const std::function<void(int)>& job) {
  n = std::clamp(n, 1, bands_);
  if (n == 1) {
    job(0);
    return;
  }
  if (threads_.empty())
    for (int b = 1; b < bands_; ++b) threads_.emplace_back([this, b] { work(b); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    active_ = n;
    remaining_ = n - 1;
    ++generation_;
  }
  wake_.notify_all();
  job(0);
  std::unique_lock<std::mutex> lock(mutex_);
  // job_ points at the caller's function, so run must not return while a thread may still be
  // calling it.
  done_.wait(lock, [this] { return remaining_ == 0; });
  job_ = nullptr;
}

void BandWorkers::work(int band) {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    // With bands_ 4 and n 3, remaining_ starts at 2, and thread 3 goes back to waiting without
    // counting down.
    if (band >= active_) continue;  // a run with fewer bands than threads
    const std::function<void(int)>* job = job_;
    lock.unlock();
    (*job)(band);
    lock.lock();
    if (--remaining_ == 0) done_.notify_one();
  }
}

}  // namespace eng
