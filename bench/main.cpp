// Runs every benchmark and prints one line per figure: "name: value unit".
// A benchmark with repetitions reports its median, and its fastest run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/base/log.h"
#include "engine/config/launch_config.h"

namespace {

class FigureReporter : public benchmark::BenchmarkReporter {
 public:
  // Every figure in seconds, for the ratios printed at the end.
  std::map<std::string, double> figures;
  // The fastest of each repeated benchmark's runs, in its time unit.
  std::map<std::string, double> fastest;

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      const std::string& name = run.run_name.function_name;
      if (!aggregate && run.repetitions > 1 && !run.error_occurred) {
        const double t = run.GetAdjustedRealTime();
        const auto kept = fastest.find(name);
        if (kept == fastest.end() || t < kept->second) fastest[name] = t;
      }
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
      std::printf("%s: %.3f %s", name.c_str(), run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit));
      if (const auto min = fastest.find(name); aggregate && min != fastest.end()) std::printf(" (min %.3f)", min->second);
      std::printf("\n");
      figures[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      std::fflush(stdout);
    }
  }
};

// The in-process figures run the game's scenes. Their feed requests go to a
// closed loopback port (no name lookups, nothing leaves the machine), and the
// engine's log lines go to coral_bench.log beside this program rather than
// between the figures; a content error, which ends the run, still shows.
void keepTheEngineOffTheConsole() {
  eng::launchConfig().promotionUrl = "http://127.0.0.1:9";
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) eng::setLogFile((self.parent_path() / "coral_bench.log").string());
  eng::setLogToStderr(false);
  eng::setLogSink([](const std::string& line) {
    if (line.rfind("content error: ", 0) == 0) std::fprintf(stderr, "%s\n", line.c_str());
  });
}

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
  keepTheEngineOffTheConsole();
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ours against the other compositors and the blending bound on the same
  // frame, with as many threads (SDL's software renderer: one, as it has
  // always been measured, and one per band).
  const struct {
    const char* name;
    const char* ours;
    const char* theirs;
  } ratios[] = {
      {"render_vs_pixman_bilinear", "render_300_sprites", "render_300_sprites_pixman_bilinear"},
      {"render_vs_pixman_nearest", "render_300_sprites", "render_300_sprites_pixman_nearest"},
      {"render_vs_cairo_bilinear", "render_300_sprites", "render_300_sprites_cairo_bilinear"},
      {"render_vs_sdl_software", "render_300_sprites", "render_300_sprites_sdl_software"},
      {"render_vs_sdl_software_bands", "render_300_sprites", "render_300_sprites_sdl_software_bands"},
      {"render_vs_blend_bound", "render_300_sprites", "render_blend_bound"},
      {"render_one_band_vs_pixman_bilinear", "render_300_sprites_one_band",
       "render_300_sprites_pixman_bilinear_one_thread"},
      {"render_one_band_vs_cairo_bilinear", "render_300_sprites_one_band",
       "render_300_sprites_cairo_bilinear_one_thread"},
      {"render_one_band_vs_blend_bound", "render_300_sprites_one_band", "render_blend_bound_one_thread"},
      {"render_vs_nearest", "render_300_sprites", "render_300_sprites_nearest"},
      {"render_unturned_vs_nearest", "render_300_sprites_unturned", "render_300_sprites_unturned_nearest"},
  };
  for (const auto& r : ratios) {
    const auto ours = reporter.figures.find(r.ours), theirs = reporter.figures.find(r.theirs);
    if (ours != reporter.figures.end() && theirs != reporter.figures.end() && theirs->second > 0)
      std::printf("%s: %.3f ratio\n", r.name, ours->second / theirs->second);
  }
  // The busiest of the four activities' frames (from the real content), the
  // one that costs the most to draw.
  int busiest = 0;
  double busiestMs = -1;
  for (int n = 1; n <= 4; ++n)
    if (const auto it = reporter.figures.find("level" + std::to_string(n) + "_frame_render");
        it != reporter.figures.end() && it->second * 1e3 > busiestMs)
      busiest = n, busiestMs = it->second * 1e3;
  if (busiest > 0) std::printf("render_activity_frame: %.3f ms\n", busiestMs);
  // The four activities side by side, in milliseconds.
  const char* activities[] = {"frozen fish", "octopus", "ship repair", "dress-up"};
  bool header = false;
  for (int n = 1; n <= 4; ++n) {
    const std::string level = "level" + std::to_string(n);
    auto figure = [&](const char* what) {
      const auto it = reporter.figures.find(level + what);
      return it == reporter.figures.end() ? -1.0 : it->second * 1e3;
    };
    const double build = figure("_build"), update = figure("_frame_update"), render = figure("_frame_render");
    if (build < 0 && update < 0 && render < 0) continue;
    if (!header) std::printf("\n%-16s %10s %12s %12s\n", "activity (ms)", "build", "frame update", "frame render");
    header = true;
    std::printf("%d %-14s %10.3f %12.4f %12.3f%s\n", n, activities[n - 1], build, update, render,
                n == busiest ? "  (render_activity_frame)" : "");
  }
  benchmark::Shutdown();
  return 0;
}
