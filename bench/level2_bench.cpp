// The octopus scene: building it as a scene switch does (its scene files,
// timelines and nodes; the picture cache is emptied first, as the scene
// does, so its pictures are decoded again), one frame's update while it
// plays, and one frame drawn by the headless backend. The frames are taken
// at step 0, the first tray in, with a celebration burst and the touch
// trail going.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/particles/emitter.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "engine/storage/settings.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/app/stored_keys.h"

namespace {

constexpr float kFrame = 1.0f / 30;

bool setUp(benchmark::State& state) {
  eng::Engine::instance().reset();
  eng::Settings::instance().useMemory();
  eng::ContentPaths::instance().setRoot(bench::contentDir());
  if (eng::ContentPaths::instance().resolve("Level2.csb").empty()) {
    state.SkipWithError("content not found: pass --content <content root>");
    return false;
  }
  return true;
}

// The scene entered, its banner closed and step 0 armed.
void enterAndOpen() {
  eng::Engine& engine = eng::Engine::instance();
  engine.runFirstStage(GamePlaySceneOctupusStuck::createScene());
  eng::Settings::instance().setBool(keys::BigBannerCross, true);
  for (int i = 0; i < 11 * 30; ++i) engine.step(kFrame);
}

// The scene's busiest moment: a celebration burst and the touch trail, both
// emitting, restarted every second so they never run dry.
struct Bursts {
  eng::Emitter* explosion = nullptr;
  eng::Emitter* trail = nullptr;
  int frame = 0;
  explicit Bursts(eng::Stage* stage) {
    for (eng::Node* layer : stage->children()) {
      if (auto* e = dynamic_cast<eng::Emitter*>(layer->child("explosion"))) explosion = e;
      if (auto* e = dynamic_cast<eng::Emitter*>(layer->child("touchTrail"))) trail = e;
    }
  }
  bool found() const { return explosion && trail; }
  void keepGoing() {
    if (frame++ % 30 != 0) return;
    explosion->reset();
    trail->reset();
  }
};

}  // namespace

static void level2_build(benchmark::State& state) {
  if (!setUp(state)) return;
  bench::buildScenes(state, [] { return GamePlaySceneOctupusStuck::createScene(); });
  eng::Engine::instance().reset();
}
BENCHMARK(level2_build)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level2_frame_update(benchmark::State& state) {
  if (!setUp(state)) return;
  enterAndOpen();
  eng::Engine& engine = eng::Engine::instance();
  Bursts bursts(engine.runningStage());
  if (!bursts.found()) {
    state.SkipWithError("no explosion or touch trail");
    return;
  }
  for (auto _ : state) {
    bursts.keepGoing();
    engine.step(kFrame);
  }
  engine.reset();
}
BENCHMARK(level2_frame_update)->Unit(benchmark::kMicrosecond);

static void level2_frame_render(benchmark::State& state) {
  if (!setUp(state)) return;
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  eng::FrameRenderer renderer(*device);
  enterAndOpen();
  eng::Engine& engine = eng::Engine::instance();
  Bursts bursts(engine.runningStage());
  if (!bursts.found()) {
    state.SkipWithError("no explosion or touch trail");
    return;
  }
  for (int i = 0; i < 15; ++i) {  // the particles half way through a burst
    bursts.keepGoing();
    engine.step(kFrame);
  }
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  eng::Engine::instance().reset();
}
BENCHMARK(level2_frame_render)->Unit(benchmark::kMillisecond)->Repetitions(5);
