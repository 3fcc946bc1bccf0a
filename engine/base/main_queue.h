// Hands work from worker threads to the main thread. Workers post; the
// engine's frame step runs everything posted so far, on the main thread,
// before it updates actions.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace eng {

class MainQueue {
 public:
  static MainQueue& instance();

  // Thread-safe.
  void post(std::function<void()> task);
  // Main thread only. Runs the tasks posted before the call, in order; tasks
  // they post run on the next call. Returns how many ran.
  std::size_t runPending();
  // Drops every pending task without running it (engine shutdown).
  void clear();
  std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace eng
