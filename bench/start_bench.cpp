// Cold start: the desktop runner started headless as a new process, from
// the moment before it is spawned to its first drawn frame (the runner
// prints the steady clock then). A fresh writable directory each time, so
// the store is created as on a first launch.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "bench/child_process.h"

namespace {

long long steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Nanoseconds from just before the spawn to the child's first frame, or -1.
long long startOnce(const std::string& writable) {
  const long long before = steadyNow();
  bench::ChildProcess runner({CORAL_DESKTOP_BIN, "--headless", "--first-frame-clock", "--seconds", "0.1", "--content",
                              bench::contentDir(), "--writable-dir", writable,
                              // A closed loopback port: no name lookup at start.
                              "--promotion-url", "http://127.0.0.1:9"},
                             {"SDL_AUDIODRIVER=dummy"});
  long long result = -1;
  for (std::string line; result < 0 && runner.readLine(line);) {
    long long at = 0;
    if (std::sscanf(line.c_str(), "first frame at %lld ns", &at) == 1) result = at - before;
  }
  return runner.wait() == 0 ? result : -1;
}

}  // namespace

static void cold_start_ms(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("coral-cold-start-" + std::to_string(getpid()));
  int run = 0;
  for (auto _ : state) {
    const fs::path writable = root / std::to_string(run++);
    fs::create_directories(writable);
    const long long ns = startOnce(writable.string());
    if (ns < 0) {
      state.SkipWithError("the runner did not report its first frame");
      break;
    }
    state.SetIterationTime(double(ns) / 1e9);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(cold_start_ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
