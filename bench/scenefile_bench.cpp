// Loading the largest of the shared screens' scene files: read and parse the
// text, build the node tree, load the timeline and bind its tracks to the
// tree. Pictures are decoded once before timing (decoding belongs to the
// image cache, not to the scene file); the parse is not kept between
// iterations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/scenefile/scene_file.h"

static void load_largest_shared_scene(benchmark::State& state) {
  eng::Engine::instance().reset();
  eng::ContentPaths::instance().setRoot(bench::contentDir());
  std::string largest;
  std::uintmax_t largestSize = 0;
  for (const char* f : {"promotion/loadingSc.csb", "promotion/BigBannerland.csb", "promotion/moreappPromotionland.csb",
                        "exitMenu.csb", "Armatures/black.csb", "levelUpMenu_0.csb", "snapShot.csb"}) {
    const std::string path = eng::ContentPaths::instance().resolve(f);
    if (path.empty()) {
      state.SkipWithError("content not found: pass --content <content root>");
      return;
    }
    if (std::filesystem::file_size(path) > largestSize) {
      largestSize = std::filesystem::file_size(path);
      largest = f;
    }
  }
  eng::SceneFile::loadNode(largest);  // decode its pictures once
  eng::ReleasePool::instance().drain();
  for (auto _ : state) {
    eng::SceneFile::forgetParsedFiles();
    eng::Node* root = eng::SceneFile::loadNode(largest);
    eng::Timeline* timeline = eng::SceneFile::loadTimeline(largest);
    root->runAction(timeline);
    timeline->gotoFrameAndPause(0);
    benchmark::DoNotOptimize(root);
    root->stopAllActions();
    eng::ReleasePool::instance().drain();
  }
  state.SetLabel(largest);
  eng::Engine::instance().reset();
}
BENCHMARK(load_largest_shared_scene)->Unit(benchmark::kMillisecond);
