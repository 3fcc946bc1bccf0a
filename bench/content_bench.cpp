// Generating the whole content root from scratch: every picture and sound
// of content/, in one run of the generator into an empty folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/child_process.h"

static void content_build_s(benchmark::State& state) {
  namespace fs = std::filesystem;
  for (auto _ : state) {
    const fs::path out = fs::temp_directory_path() / ("coral-content-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(out, ec);
    const auto start = std::chrono::steady_clock::now();
    bench::ChildProcess gen({CORAL_CONTENTGEN_BIN, "--source", std::string(CORAL_SOURCE_DIR) + "/content", "--out",
                             out.string(), "--illustrations", CORAL_ILLUSTRATIONS_DIR},
                            {});
    std::string line;
    while (gen.readLine(line)) {
    }
    const int status = gen.wait();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fs::remove_all(out, ec);
    if (status != 0) {
      state.SkipWithError("the generator failed");
      return;
    }
  }
}
BENCHMARK(content_build_s)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
