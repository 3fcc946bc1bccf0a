// The threads that share out a frame's bands: every band is drawn once,
// each thread draws the same bands run after run (its rows stay in its
// core's cache), and a thread held up in one band leaves its others to the
// rest rather than holding up the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/band_workers.h"

namespace {

using namespace std::chrono_literals;

// Waits until `ready()` or a few seconds have passed; says which.
template <class Ready>
bool waitFor(std::mutex& m, std::condition_variable& cv, Ready ready) {
  std::unique_lock<std::mutex> lock(m);
  return cv.wait_for(lock, 10s, ready);
}

TEST(BandWorkersTest, EveryBandIsDrawnOnceWhateverTheThreads) {
  struct Case {
    int workers, bands, threads;
  };
  for (const Case c : {Case{4, 16, 4}, Case{4, 3, 4}, Case{4, 0, 4}, Case{4, 1, 4}, Case{4, 7, 2}, Case{1, 5, 1},
                       Case{3, 10, 8}}) {
    eng::BandWorkers workers(c.workers);
    for (int run = 0; run < 20; ++run) {
      std::vector<std::atomic<int>> drawn(std::size_t(c.bands));
      workers.run(c.bands, c.threads, [&](int b) { ++drawn[std::size_t(b)]; });
      for (int b = 0; b < c.bands; ++b)
        ASSERT_EQ(drawn[std::size_t(b)].load(), 1)
            << "band " << b << " of " << c.bands << ", " << c.threads << " threads, run " << run;
    }
  }
}

TEST(BandWorkersTest, EachThreadDrawsTheSameBandsRunAfterRun) {
  constexpr int kThreads = 4, kBands = 2 * kThreads;
  eng::BandWorkers workers(kThreads);
  std::vector<std::vector<std::thread::id>> drawnBy;
  for (int run = 0; run < 3; ++run) {
    // Each thread's first band waits until every thread holds one, so no
    // thread can run out of its own bands and take another's first.
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    std::vector<std::thread::id> by(kBands);
    workers.run(kBands, [&](int b) {
      by[std::size_t(b)] = std::this_thread::get_id();
      if (b >= kThreads) return;
      {
        std::lock_guard<std::mutex> lock(m);
        ++started;
      }
      cv.notify_all();
      EXPECT_TRUE(waitFor(m, cv, [&] { return started == kThreads; })) << "a thread never came";
    });
    drawnBy.push_back(by);
  }
  EXPECT_EQ(drawnBy[0][0], std::this_thread::get_id()) << "the caller draws the first band";
  for (int run = 1; run < 3; ++run)
    for (int b = 0; b < kThreads; ++b)
      EXPECT_EQ(drawnBy[std::size_t(run)][std::size_t(b)], drawnBy[0][std::size_t(b)]) << "band " << b << ", run " << run;
}

TEST(BandWorkersTest, AThreadHeldUpInOneBandLeavesItsOthersToTheRest) {
  // Two threads, four bands: whichever thread takes band 0 waits there
  // until the other three are drawn, which only the other thread can do,
  // one of them from the held-up thread's own share.
  eng::BandWorkers workers(2);
  std::mutex m;
  std::condition_variable cv;
  int done = 0;
  bool waited = false;
  workers.run(4, [&](int b) {
    if (b == 0) {
      waited = waitFor(m, cv, [&] { return done == 3; });
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m);
      ++done;
    }
    cv.notify_all();
  });
  EXPECT_TRUE(waited) << "the other bands waited for the held-up thread";
}

}  // namespace
