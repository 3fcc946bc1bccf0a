// A few threads that draw horizontal bands of one frame at the same time.
// Bands are disjoint rows of the target, each drawn whole by one thread, so
// every band's pixels come out exactly as one thread would draw them, in
// the same order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class BandWorkers {
 public:
  // Up to `bands` threads at once: the caller and threads started on first
  // use.
  explicit BandWorkers(int bands);
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return bands_; }
  // Calls job(b) once for every b in [0, n), on at most `threads` threads
  // (all of them when not given), the caller's among them, and returns when
  // all have returned. Each thread takes the next band not yet taken, so a
  // thread that wakes late leaves its share to the others rather than
  // holding up the frame.
  void run(int n, int threads, const std::function<void(int)>& job);
  void run(int n, const std::function<void(int)>& job) { run(n, bands_, job); }

 private:
  void work(int thread);
  // Draws bands of the current run until none are left to take.
  void takeBands(std::unique_lock<std::mutex>& lock);
  // Waits, with the lock held, until `ready()`: first watching for a short
  // while (a run right after another, as when a frame draws several batches
  // of pictures, must not wait for threads to be woken), then asleep on
  // `cv`.
  template <class Ready>
  void await(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ready ready);

  int bands_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int threads_active_ = 0;   // threads of the current run, the caller's included
  int next_ = 0;             // the next band of the current run to take
  int total_ = 0;            // bands of the current run
  // Changed under the lock, read without it while watching.
  std::atomic<int> finished_{0};          // bands of the current run drawn
  std::atomic<unsigned> generation_{0};   // counts runs, so a thread joins each once
  std::atomic<bool> stopping_{false};
};

}  // namespace eng
