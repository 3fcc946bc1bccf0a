// The dress-up scene: build, render and capture in milliseconds, the update
// in microseconds (it is far below one).
//
// level4_build: creating the scene from its files (its physics stage, the
// scene file and nine timeline files, the 42 tray pictures, the buttons,
// particles and snapshot popup). The scene empties the picture cache when
// it is built, so every build decodes its pictures again, as on a device.
//
// level4_frame_update and level4_frame_render: one frame in the middle of
// the activity (both characters dressed, the second panel in, a tray open,
// the fish breathing and the light shimmering): the update alone (actions,
// timelines, particles), and the headless render alone.
//
// capture_frame: one screen capture of that frame into a PNG file in the
// writable directory (draw, read back, encode, write, rename);
// capture_frame_kb: the size of that file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "engine/audio/audio.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/script/node_path.h"
#include "engine/storage/settings.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "game/app/stored_keys.h"

namespace {

constexpr float kFrame = 1.0f / 30;

// A fresh engine on the generated content, a memory store and silent audio.
bool setUp(benchmark::State& state) {
  eng::Engine::instance().reset();
  eng::ContentPaths& paths = eng::ContentPaths::instance();
  paths.setRoot(bench::contentDir());
  paths.clearSearchPaths();
  for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) paths.addSearchPath(dir);
  char templ[] = "/tmp/coral-bench-XXXXXX";
  if (const char* dir = mkdtemp(templ)) paths.setWritableDir(dir);
  eng::Settings::instance().useMemory();
  eng::Audio::replaceShared(eng::makeAudio(eng::AudioBackend::Recording));
  eng::InputRouter::instance().reset();
  srand48(1);
  if (!paths.exists("DressUp.csb")) {
    state.SkipWithError("content not found: pass --content <content root>");
    return false;
  }
  return true;
}

void tearDown() {
  eng::Engine::instance().reset();
  eng::ReleasePool::instance().drain();
  eng::ImageCache::instance().purge();
  eng::InputRouter::instance().reset();
  std::error_code ec;
  std::filesystem::remove_all(eng::ContentPaths::instance().writableDir(), ec);
}

void steps(double seconds) {
  for (int i = 0; i < int(seconds / kFrame + 0.5); ++i) eng::Engine::instance().step(kFrame);
}

void tap(const char* path) {
  eng::Node* n = eng::findNodeByPath(eng::Engine::instance().runningStage(), path);
  if (!n) return;
  const eng::Vec2 at = eng::touchPointOf(*n);
  eng::InputRouter::instance().injectTouchDown(0, at);
  steps(kFrame);
  eng::InputRouter::instance().injectTouchUp(0, at);
  steps(kFrame);
}

void drag(const char* from, const char* to) {
  eng::Node* stage = eng::Engine::instance().runningStage();
  eng::Node* a = eng::findNodeByPath(stage, from);
  eng::Node* b = eng::findNodeByPath(stage, to);
  if (!a || !b) return;
  const eng::Vec2 p = eng::touchPointOf(*a), q = eng::touchPointOf(*b);
  eng::InputRouter& input = eng::InputRouter::instance();
  input.injectTouchDown(0, p);
  steps(kFrame);
  for (int i = 1; i <= 10; ++i) {
    input.injectTouchMove(0, p + (q - p) * (float(i) / 10));
    steps(kFrame);
  }
  input.injectTouchUp(0, q);
  steps(kFrame);
}

// The scene running, dressed on both panels, with the friend's tray open.
bool reachMiddle() {
  eng::Engine::instance().runFirstStage(GamePlayScenceDressUp::createScene());
  steps(kFrame);
  eng::Settings::instance().setBool(keys::BigBannerCross, true);
  steps(4.8);
  tap("btn0");
  drag("tray0_1", "applyitem0");
  steps(1.1);
  tap("GirlBtn2");
  steps(2.1);
  tap("btn5");
  drag("tray5_2", "applyitem5");
  steps(1.1);
  tap("btn6");
  return eng::findNodeByPath(eng::Engine::instance().runningStage(), "grid")->visible();
}

}  // namespace

static void level4_build(benchmark::State& state) {
  if (!setUp(state)) return;
  bench::buildScenes(state, [] { return GamePlayScenceDressUp::createScene(); });
  tearDown();
}
BENCHMARK(level4_build)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level4_frame_update(benchmark::State& state) {
  if (!setUp(state)) return;
  if (!reachMiddle()) state.SkipWithError("the tray did not open");
  for (auto _ : state) eng::Engine::instance().step(kFrame);
  tearDown();
}
BENCHMARK(level4_frame_update)->Unit(benchmark::kMicrosecond)->Repetitions(5);

static void level4_frame_render(benchmark::State& state) {
  if (!setUp(state)) return;
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    tearDown();
    return;
  }
  if (!reachMiddle()) state.SkipWithError("the tray did not open");
  eng::FrameRenderer renderer(*device);
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  tearDown();
}
BENCHMARK(level4_frame_render)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The capture benchmarks' frame: the scene with the tray open, drawn once
// (its textures made) by a renderer on a headless device. Null, with the
// benchmark skipped, when the device or the scene is missing.
struct CaptureScene {
  std::unique_ptr<eng::RenderDevice> device;
  std::unique_ptr<eng::FrameRenderer> renderer;
};
CaptureScene captureScene(benchmark::State& state) {
  CaptureScene c;
  if (!setUp(state)) return c;
  c.device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!c.device) {
    state.SkipWithError("no headless device");
    return c;
  }
  if (!reachMiddle()) state.SkipWithError("the tray did not open");
  c.renderer = std::make_unique<eng::FrameRenderer>(*c.device);
  c.renderer->renderFrame();
  return c;
}

static void capture_frame(benchmark::State& state) {
  CaptureScene c = captureScene(state);
  for (auto _ : state) {
    if (!c.renderer || c.renderer->captureNow("GalleryImageName.png").empty()) {
      state.SkipWithError("the capture was not written");
      break;
    }
  }
  tearDown();
}
BENCHMARK(capture_frame)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The size of that capture's file, in KB.
static void capture_frame_kb(benchmark::State& state) {
  CaptureScene c = captureScene(state);
  for (auto _ : state) {
    const std::string path = c.renderer ? c.renderer->captureNow("GalleryImageName.png") : "";
    std::error_code ec;
    const std::uintmax_t bytes = path.empty() ? 0 : std::filesystem::file_size(path, ec);
    if (bytes == 0 || ec) {
      state.SkipWithError("the capture was not written");
      break;
    }
    state.counters["value"] = double(bytes) / 1024;
    state.SetLabel("KB");
  }
  tearDown();
}
BENCHMARK(capture_frame_kb)->Iterations(1);
