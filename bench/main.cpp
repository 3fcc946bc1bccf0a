// Runs every benchmark and prints one line per figure: "name: value unit".
// A benchmark with repetitions reports its median.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

class FigureReporter : public benchmark::BenchmarkReporter {
 public:
  // Every figure in seconds, for the ratios printed at the end.
  std::map<std::string, double> figures;

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      if (!aggregate && run.repetitions > 1) continue;
      if (run.error_occurred) {
        std::printf("%s: error %s\n", run.run_name.function_name.c_str(), run.error_message.c_str());
        continue;
      }
      // A figure that is not a time: the counter "value", its unit as the label.
      if (const auto value = run.counters.find("value"); value != run.counters.end()) {
        std::printf("%s: %.3f %s\n", run.run_name.function_name.c_str(), double(value->second),
                    run.report_label.c_str());
        std::fflush(stdout);
        continue;
      }
      std::printf("%s: %.3f %s\n", run.run_name.function_name.c_str(), run.GetAdjustedRealTime(),
                  benchmark::GetTimeUnitString(run.time_unit));
      figures[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      std::fflush(stdout);
    }
  }
};

}  // namespace

std::string& bench::contentDir() {
  static std::string dir;
  return dir;
}

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      bench::contentDir() = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ours against SDL's software renderer on the same frame.
  const auto ours = reporter.figures.find("render_300_sprites");
  const auto theirs = reporter.figures.find("render_300_sprites_sdl_software");
  if (ours != reporter.figures.end() && theirs != reporter.figures.end() && theirs->second > 0)
    std::printf("render_vs_sdl_software: %.3f ratio\n", ours->second / theirs->second);
  benchmark::Shutdown();
  return 0;
}
