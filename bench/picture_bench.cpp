// Decoding the pictures of the ship-repair scene (every picture its nodes
// show once it is built, ~100 pictures, ~10 MB of pixels) with an empty
// cache each time: one after another with the quick decoder, all at once
// with the prefetch, and one after another with the general decoder
// (SDL2_image), which decoded every picture before the quick one. Nothing
// of the built scene is left to keep a picture alive between iterations.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/storage/settings.h"
#include "game/activities/ship/ship_scene.h"

namespace {

void collect(const eng::Node* node, std::set<std::string>& names) {
  if (auto* p = dynamic_cast<const eng::Picture*>(node); p && !p->file().empty()) names.insert(p->file());
  for (const eng::Node* c : node->children()) collect(c, names);
}

// The names of the pictures the built scene shows; empty when the content
// is not there.
std::vector<std::string> scenePictures(benchmark::State& state) {
  eng::Engine::instance().reset();
  eng::ContentPaths::instance().setRoot(bench::contentDir());
  if (eng::ContentPaths::instance().resolve("Level3.csb").empty()) {
    state.SkipWithError("content not found: pass --content <content root>");
    return {};
  }
  eng::Settings::instance().useMemory();
  std::set<std::string> names;
  {
    eng::Retained<eng::Stage> stage(GamePlaySceneLevel3::createScene());
    collect(stage.get(), names);
  }
  // The animations the scene starts as it is built keep its nodes, and the
  // pictures they show, alive until the engine lets them go: a purge would
  // then hand those pictures back rather than have them decoded again.
  eng::Engine::instance().reset();
  eng::ImageCache& cache = eng::ImageCache::instance();
  cache.purge();
  std::vector<std::string> out(names.begin(), names.end());
  std::size_t bytes = 0;
  for (const std::string& name : out)
    if (auto image = cache.get(name)) bytes += std::size_t(image->width()) * image->height() * 4;
  cache.purge();
  // Every iteration must decode every picture; none may still be kept.
  std::size_t kept = 0;
  for (const std::string& name : out) kept += cache.cached(name) != nullptr;
  cache.purge();
  if (kept > 0) {
    state.SkipWithError((std::to_string(kept) + " of the scene's pictures outlive a purge").c_str());
    return {};
  }
  state.counters["pictures"] = double(out.size());
  state.counters["pixel_mb"] = double(bytes) / 1e6;
  return out;
}

void finish() {
  eng::ImageCache::instance().purge();
  eng::Engine::instance().reset();
  eng::ReleasePool::instance().drain();
}

}  // namespace

static void picture_decode_level3(benchmark::State& state) {
  const std::vector<std::string> names = scenePictures(state);
  if (names.empty()) return;
  eng::ImageCache& cache = eng::ImageCache::instance();
  for (auto _ : state) {
    cache.purge();
    for (const std::string& name : names) benchmark::DoNotOptimize(cache.get(name));
  }
  finish();
}
BENCHMARK(picture_decode_level3)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void picture_prefetch_level3(benchmark::State& state) {
  const std::vector<std::string> names = scenePictures(state);
  if (names.empty()) return;
  eng::ImageCache& cache = eng::ImageCache::instance();
  for (auto _ : state) {
    cache.purge();
    cache.prefetch(names);
  }
  finish();
}
BENCHMARK(picture_prefetch_level3)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void picture_decode_level3_general(benchmark::State& state) {
  const std::vector<std::string> names = scenePictures(state);
  if (names.empty()) return;
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(eng::ContentPaths::instance().resolve(name));
  for (auto _ : state) {
    for (const std::string& path : paths) {
      SDL_Surface* loaded = IMG_Load(path.c_str());
      SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
      benchmark::DoNotOptimize(rgba);
      SDL_FreeSurface(loaded);
      SDL_FreeSurface(rgba);
    }
  }
  finish();
}
BENCHMARK(picture_decode_level3_general)->Unit(benchmark::kMillisecond)->Repetitions(5);
