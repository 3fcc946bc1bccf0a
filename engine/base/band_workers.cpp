/*
 * run() fills in the state of one run under the mutex, raises the generation to call the threads,
 * takes bands alongside them and waits until all are finished. Jobs themselves run with the mutex
 * released. There is one set of run fields, so threaded runs must not overlap or nest.
 */
#include "engine/base/band_workers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace eng {

BandWorkers::BandWorkers(int bands, std::chrono::microseconds watch) : bands_(std::max(1, bands)), watch_(watch) {}

BandWorkers::~BandWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// `ready` is also called without the lock, so it may read only atomics and values that cannot
// change meanwhile.
template <class Ready>
void BandWorkers::await(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ready ready) {
  if (ready()) return;
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + watch_;
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  lock.lock();
  cv.wait(lock, ready);
}

void BandWorkers::run(int n, int threads, const std::function<void(int)>& job) {
  threads = std::clamp(threads, 1, bands_);
  if (threads == 1 || n <= 1) {
    for (int b = 0; b < n; ++b) job(b);
    return;
  }
  if (threads_.empty()) {
    for (int t = 1; t < bands_; ++t) {
      try {
        threads_.emplace_back([this, t] { work(t); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones started share the work
      }
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = &job;
  threads_active_ = threads;
  next_ = 0;
  total_ = n;
  finished_ = 0;
  taken_.assign(std::size_t(n), 0);
  ++generation_;
  lock.unlock();
  wake_.notify_all();
  lock.lock();
  takeBands(lock, 0);
  const int total = total_;
  await(lock, done_, [this, total] { return finished_.load() == total; });
  job_ = nullptr;
}

// With 2 threads and 5 bands, thread 1 takes 1 and 3, then whatever is left of 0, 2 and 4. The
// lock is held on entry and on return.
void BandWorkers::takeBands(std::unique_lock<std::mutex>& lock, int thread) {
  for (int own = thread;;) {
    while (own < total_ && taken_[std::size_t(own)]) own += threads_active_;
    while (next_ < total_ && taken_[std::size_t(next_)]) ++next_;
    const int band = own < total_ ? own : next_;
    if (band >= total_) return;
    taken_[std::size_t(band)] = 1;
    const std::function<void(int)>* job = job_;
    lock.unlock();
    (*job)(band);
    lock.lock();
    if (++finished_ == total_) done_.notify_one();
  }
}

void BandWorkers::work(int thread) {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    await(lock, wake_, [&] { return stopping_.load() || generation_.load() != seen; });
    if (stopping_) return;
    seen = generation_;
    // A thread that wakes after its run has ended finds every band taken and returns before it
    // reads job_, by then null.
    if (thread < threads_active_) takeBands(lock, thread);
  }
}

}  // namespace eng
