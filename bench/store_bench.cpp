// The settings store on its SQLite file.
//
// store_write: one write on the main thread, in microseconds. Each
// benchmark iteration times 101 single writes (alternating a boolean, an
// integer and a text, under keys like the game's) and reports their median.
//
// store_kill_cycles: 300 cycles of a child process writing numbered values
// until it is killed with SIGKILL at a random moment; after each, the store
// is reopened and every write the child had reported as returned must be
// there. Fails with an error line otherwise. Reports the time per cycle.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/settings.h"
#include "tests/harness/kill_cycle.h"

namespace {

std::string freshDir() {
  char templ[] = "/tmp/coral-bench-XXXXXX";
  const char* dir = mkdtemp(templ);
  return dir ? std::string(dir) + "/" : std::string("/tmp/");
}

void store_write(benchmark::State& state) {
  const std::string dir = freshDir();
  eng::Settings& s = eng::Settings::instance();
  if (!s.open(dir + "settings.db")) {
    state.SkipWithError("cannot open the store");
    return;
  }
  std::vector<double> us(101);
  std::int32_t n = 0;
  for (auto _ : state) {
    for (double& t : us) {
      const std::string key = "moregamelinkget" + std::to_string(n % 11);
      const auto start = std::chrono::steady_clock::now();
      switch (n % 3) {
        case 0: s.setBool("touchState", n & 4); break;
        case 1: s.setInt("HandPointerPosition", n); break;
        default: s.setString(key, "https://example.org/app?id=" + std::to_string(n)); break;
      }
      t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++n;
    }
    std::nth_element(us.begin(), us.begin() + 50, us.end());
    state.SetIterationTime(us[50]);
  }
  s.useMemory();
  std::filesystem::remove_all(dir);
}
BENCHMARK(store_write)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

void store_kill_cycles(benchmark::State& state) {
  const std::string dir = freshDir();
  srand48(7);
  eng::Settings::instance().useMemory();
  for (auto _ : state) {
    std::string why;
    harness::killCycle(dir + "settings.db", why);
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  std::error_code ec;
  if (std::filesystem::exists(dir)) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().find(".damaged-") != std::string::npos) state.SkipWithError("the store was damaged");
  }
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(store_kill_cycles)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
