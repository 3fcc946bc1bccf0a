// A few threads that share out the numbered parts of one job: the
// horizontal bands of a frame (disjoint rows of the target, each drawn whole
// by one thread, so every band's pixels come out exactly as one thread would
// draw them, in the same order), or a batch of pictures to decode. The
// threads are started on first use and kept, so a run costs no thread start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class BandWorkers {
 public:
  // Up to `bands` threads at once: the caller and threads started on first
  // use (fewer when the system gives no more; the others then share the
  // work). Between runs the threads watch for the next one for `watch`
  // before they sleep.
  explicit BandWorkers(int bands, std::chrono::microseconds watch = kFrameWatch);
  // Runs that follow each other closely, as the batches of one frame do.
  static constexpr std::chrono::microseconds kFrameWatch{200};
  ~BandWorkers();
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int bands() const { return bands_; }
  // Calls job(b) once for every b in [0, n), on at most `threads` threads
  // (all of them when not given), the caller's among them, and returns when
  // all have returned. Thread t (the caller is thread 0) first takes its
  // own bands, t, t + threads, t + 2 threads..., so that a job run again
  // with the same bands, as a frame's are every frame, has every thread
  // draw the rows it drew last time, still in its core's cache. Then it
  // takes the first band not yet taken, so a thread that wakes late
  // leaves its share to the others rather than holding up the frame.
  void run(int n, int threads, const std::function<void(int)>& job);
  void run(int n, const std::function<void(int)>& job) { run(n, bands_, job); }

 private:
  void work(int thread);
  // Draws bands of the current run, thread `thread`'s own first, until
  // none are left to take.
  void takeBands(std::unique_lock<std::mutex>& lock, int thread);
  // Waits, with the lock held, until `ready()`: first watching for `watch_`
  // (a run right after another, as when a frame draws several batches of
  // pictures, must not wait for threads to be woken), then asleep on `cv`.
  template <class Ready>
  void await(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Ready ready);

  int bands_;
  std::chrono::microseconds watch_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int threads_active_ = 0;   // threads of the current run, the caller's included
  int next_ = 0;             // no band before it is left to take
  std::vector<char> taken_;  // per band of the current run
  int total_ = 0;            // bands of the current run
  // Changed under the lock, read without it while watching.
  std::atomic<int> finished_{0};          // bands of the current run drawn
  std::atomic<unsigned> generation_{0};   // counts runs, so a thread joins each once
  std::atomic<bool> stopping_{false};
};

}  // namespace eng
