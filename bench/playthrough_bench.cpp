// The whole game as a person plays it: the whole-game runner script
// (tests/scripts/whole_game.script) played headless against the sample
// promotion server, as one process. Figures: its wall time, game time
// divided by wall time, and the process's peak resident memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "bench/child_process.h"

namespace {

namespace fs = std::filesystem;

struct Playthrough {
  bool ok = false;
  std::string why;
  double wallSeconds = 0, gameSeconds = 0, peakRssMb = 0;
};

// The game time of the trace's last line ("12.033 stage MainMenu").
double lastGameTime(const fs::path& trace) {
  std::ifstream in(trace);
  double last = 0;
  for (std::string line; std::getline(in, line);) last = std::atof(line.c_str());
  return last;
}

Playthrough playOnce() {
  Playthrough p;
  const fs::path source = CORAL_SOURCE_DIR;
  const fs::path script = source / "tests/scripts/whole_game.script";
  if (!fs::exists(script)) {
    p.why = "no " + script.string();
    return p;
  }
  bench::ChildProcess server({"/usr/bin/env", "python3", (source / "tools/promotion-server").string(), "--port", "0",
                              "--dir", CORAL_PROMOTION_SAMPLE},
                             {});
  std::string line, address;
  while (address.empty() && server.readLine(line))
    if (line.rfind("promotion server: ", 0) == 0) address = line.substr(18);
  if (address.empty()) {
    p.why = "the sample promotion server did not start";
    return p;
  }
  const fs::path work = fs::temp_directory_path() / ("coral-playthrough-" + std::to_string(getpid()));
  fs::create_directories(work);
  const auto start = std::chrono::steady_clock::now();
  bench::ChildProcess game({CORAL_DESKTOP_BIN, "--headless", "--seed", "1", "--content", bench::contentDir(),
                            "--writable-dir", (work / "w").string(), "--script", script.string(), "--trace",
                            (work / "trace.txt").string(), "--promotion-url", address},
                           {"SDL_AUDIODRIVER=dummy"});
  const int status = game.wait();
  p.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  p.gameSeconds = lastGameTime(work / "trace.txt");
  p.peakRssMb = double(game.peakResidentKb()) / 1024.0;
  p.ok = status == 0;
  if (!p.ok) p.why = "the whole-game script failed (status " + std::to_string(status) + ")";
  std::error_code ec;
  fs::remove_all(work, ec);
  return p;
}

Playthrough& lastRun() {
  static Playthrough run;
  return run;
}

// A figure of the run playthrough_wall_s made, as the counter "value".
template <class Figure>
void reportFromLastRun(benchmark::State& state, Figure figure, const char* unit) {
  for (auto _ : state) {
    if (!lastRun().ok) {
      state.SkipWithError("no playthrough ran");
      return;
    }
    state.SetIterationTime(lastRun().wallSeconds);
    state.counters["value"] = figure(lastRun());
    state.SetLabel(unit);
  }
}

}  // namespace

// One run, reported three ways: the later two read the run the first made.
static void playthrough_wall_s(benchmark::State& state) {
  for (auto _ : state) {
    lastRun() = playOnce();
    if (!lastRun().ok) {
      state.SkipWithError(lastRun().why.c_str());
      return;
    }
    state.SetIterationTime(lastRun().wallSeconds);
  }
}
BENCHMARK(playthrough_wall_s)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

static void playthrough_x_realtime(benchmark::State& state) {
  reportFromLastRun(state, [](const Playthrough& p) { return p.gameSeconds / p.wallSeconds; }, "x");
}
BENCHMARK(playthrough_x_realtime)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

static void playthrough_peak_rss_mb(benchmark::State& state) {
  reportFromLastRun(state, [](const Playthrough& p) { return p.peakRssMb; }, "MB");
}
BENCHMARK(playthrough_peak_rss_mb)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
