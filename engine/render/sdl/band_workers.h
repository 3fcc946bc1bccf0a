// A few threads that draw horizontal bands of one frame at the same time.
// Bands are disjoint rows of the target, so every band's pixels come out
// exactly as one thread would draw them, in the same order.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class BandWorkers {
 public:
  // Up to `bands` bands at once: the caller draws one, the others go to
  // threads started on first use.
  explicit BandWorkers(int bands);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return bands_; }
  // Calls job(b) for every b in [0, n), n <= bands(), and returns when all
  // have returned. Band 0 runs on the calling thread.
  void run(int n, const std::function<void(int)>& job);

 private:
  void work(int band);

  int bands_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int active_ = 0;          // bands of the current run
  int remaining_ = 0;       // worker bands of the current run not yet finished
  unsigned generation_ = 0;  // counts runs, so a worker takes each once
  bool stopping_ = false;
};

}  // namespace eng
