// The whole game as a person plays it: the whole-game runner script
// (tests/scripts/whole_game.script) played headless against the sample
// promotion server, as one process. Figures: its wall time, game time
// divided by wall time, and the process's peak resident memory. Then the
// peak memory of two hostile runs: the same game against a server whose
// every picture is a 4096 x 4096 PNG, and the game looped 300 times in one
// process (from the main menu's play button round to the main menu, with a
// dump-store each time), beside the single run's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// The whole-game script with its loop (from the main menu's play button to
// the privacy popup's close, then a dump-store) played `loops` times.
std::string loopedScript(const fs::path& script, int loops) {
  std::ifstream in(script);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::size_t from = 0, to = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!from && lines[i] == "tap @play") from = i;
    if (lines[i].rfind("# what the whole run left", 0) == 0) to = i;
  }
  if (!from || to <= from) return {};
  std::string text;
  for (std::size_t i = 0; i < from; ++i) text += lines[i] + "\n";
  for (int n = 0; n < loops; ++n) {
    for (std::size_t i = from; i < to; ++i) text += lines[i] + "\n";
    text += "dump-store\n";
  }
  for (std::size_t i = to; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// Plays the whole game (looped `loops` times when more than one) against
// the sample promotion server started with `serverOptions`.
Playthrough playOnce(int loops = 1, std::vector<std::string> serverOptions = {}) {
  Playthrough p;
  const fs::path source = CORAL_SOURCE_DIR;
  fs::path script = source / "tests/scripts/whole_game.script";
  if (!fs::exists(script)) {
    p.why = "no " + script.string();
    return p;
  }
  std::vector<std::string> serverArgs = {"/usr/bin/env", "python3", (source / "tools/promotion-server").string(),
                                         "--port", "0", "--dir", CORAL_PROMOTION_SAMPLE};
  serverArgs.insert(serverArgs.end(), serverOptions.begin(), serverOptions.end());
  bench::ChildProcess server(serverArgs, {});
  std::string line, address;
  while (address.empty() && server.readLine(line))
    if (line.rfind("promotion server: ", 0) == 0) address = line.substr(18);
  if (address.empty()) {
    p.why = "the sample promotion server did not start";
    return p;
  }
  const fs::path work = fs::temp_directory_path() / ("coral-playthrough-" + std::to_string(getpid()));
  fs::create_directories(work);
  if (loops > 1) {
    const std::string text = loopedScript(script, loops);
    if (text.empty()) {
      p.why = "the whole-game script has no loop from \"tap @play\" to its final checks";
      return p;
    }
    script = work / "looped.script";
    std::ofstream(script) << text;
  }
  const auto start = std::chrono::steady_clock::now();
  // What the script prints goes to /dev/null: only the figures matter.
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

// The hostile feeds' figures, each from a run of its own.
static void hostile_pictures_peak_rss_mb(benchmark::State& state) {
  for (auto _ : state) {
    const Playthrough p = playOnce(1, {"--picture-side", "4096"});
    if (!p.ok) {
      state.SkipWithError(p.why.c_str());
      return;
    }
    state.SetIterationTime(p.wallSeconds);
    state.counters["value"] = p.peakRssMb;
    state.SetLabel("MB");
  }
}
BENCHMARK(hostile_pictures_peak_rss_mb)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

namespace {
Playthrough& loopedRun() {
  static Playthrough run;
  return run;
}
}  // namespace

static void looped_game_peak_rss_mb(benchmark::State& state) {
  for (auto _ : state) {
    loopedRun() = playOnce(300);
    if (!loopedRun().ok) {
      state.SkipWithError(loopedRun().why.c_str());
      return;
    }
    state.SetIterationTime(loopedRun().wallSeconds);
    state.counters["value"] = loopedRun().peakRssMb;
    state.SetLabel("MB");
  }
}
BENCHMARK(looped_game_peak_rss_mb)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The looped run's peak beside the single run's of this same bench run.
static void looped_vs_single_rss(benchmark::State& state) {
  for (auto _ : state) {
    if (!loopedRun().ok || !lastRun().ok) {
      state.SkipWithError("no looped or single playthrough ran");
      return;
    }
    state.SetIterationTime(loopedRun().wallSeconds);
    state.counters["value"] = loopedRun().peakRssMb / lastRun().peakRssMb;
    state.SetLabel("x");
  }
}
BENCHMARK(looped_vs_single_rss)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
