// Cold start: the desktop runner started headless as a new process, from
// the moment before it is spawned to its first drawn frame (the runner
// prints the steady clock then). A fresh writable directory each time, so
// the store is created as on a first launch.
//
// The wrapper: ./play with the build up to date, from the moment before it
// is spawned to the runner's entry (its package check, build check and the
// sample promotion server's start).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/child_process.h"

namespace {

long long steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Nanoseconds from just before spawning `args` to the steady clock the
// runner prints in the line "`what` at N ns", or -1.
long long untilClockLine(std::vector<std::string> args, std::vector<std::string> env, const char* what) {
  const std::string format = std::string(what) + " at %lld ns";
  const long long before = steadyNow();
  bench::ChildProcess child(std::move(args), std::move(env));
  long long result = -1;
  for (std::string line; result < 0 && child.readLine(line);) {
    long long at = 0;
    if (std::sscanf(line.c_str(), format.c_str(), &at) == 1) result = at - before;
  }
  return child.wait() == 0 ? result : -1;
}

long long startOnce(const std::string& writable) {
  return untilClockLine({CORAL_DESKTOP_BIN, "--headless", "--first-frame-clock", "--seconds", "0.1", "--content",
                         bench::contentDir(), "--writable-dir", writable,
                         // A closed loopback port: no name lookup at start.
                         "--promotion-url", "http://127.0.0.1:9"},
                        {"SDL_AUDIODRIVER=dummy"}, "first frame");
}

long long wrapperOnce(const std::string& writable) {
  return untilClockLine({CORAL_SOURCE_DIR "/play", "--headless", "--first-frame-clock", "--seconds", "0.1",
                         "--writable-dir", writable},
                        {"CORAL_PLAY_PRESET=" CORAL_BUILD_PRESET}, "runner start");
}

// One timed spawn per iteration, each with a fresh writable directory.
template <class Once>
void timeSpawns(benchmark::State& state, const char* name, Once once, const char* failure) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  int run = 0;
  for (auto _ : state) {
    const fs::path writable = root / std::to_string(run++);
    fs::create_directories(writable);
    const long long ns = once(writable.string());
    if (ns < 0) {
      state.SkipWithError(failure);
      break;
    }
    state.SetIterationTime(double(ns) / 1e9);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace

static void cold_start_ms(benchmark::State& state) {
  timeSpawns(state, "coral-cold-start", startOnce, "the runner did not report its first frame");
}
BENCHMARK(cold_start_ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);

static void play_wrapper_ms(benchmark::State& state) {
  timeSpawns(state, "coral-play-wrapper", wrapperOnce, "./play did not start the runner");
}
BENCHMARK(play_wrapper_ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
