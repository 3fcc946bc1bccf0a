// The frozen fish scene: building it from its files, and one frame in the
// middle of the activity (the water heating on the panel, the fish
// breathing, the fish at the back swimming), its update alone and its
// headless drawing alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "engine/audio/audio.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/input/input_router.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "engine/storage/settings.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/app/stored_keys.h"

namespace {

constexpr float kFrame = 1.0f / 30;

void freshServices() {
  eng::Engine::instance().reset();
  eng::Engine::instance().setFrameInterval(kFrame);
  eng::ContentPaths::instance().setRoot(bench::contentDir());
  eng::Settings::instance().useMemory();
  eng::Audio::replaceShared(eng::makeAudio(eng::AudioBackend::Recording));
  eng::InputRouter::instance().reset();
}

void steps(double seconds) {
  for (int i = 0; i < int(seconds / kFrame + 0.5); ++i) eng::Engine::instance().step(kFrame);
}

void tap(eng::Vec2 at) {
  eng::InputRouter& input = eng::InputRouter::instance();
  input.injectTouchDown(0, at);
  steps(kFrame);
  input.injectTouchUp(0, at);
  steps(kFrame);
}

// The scene entered, the big banner closed, the panel opened and the
// switch turned on: the water is heating.
void heating() {
  eng::Engine::instance().runFirstStage(GamePlaySceneFreeze::createScene());
  steps(0.5);
  eng::Settings::instance().setBool(keys::BigBannerCross, true);
  steps(2.0 + 6.1);
  tap({911.05f, 523.26f});  // the first tray button
  steps(2.1);
  tap({300, 260});  // the switch on
  steps(3);
}

}  // namespace

static void level1_build(benchmark::State& state) {
  freshServices();
  bench::buildScenes(state, [] { return GamePlaySceneFreeze::createScene(); });
  eng::Engine::instance().reset();
}
BENCHMARK(level1_build)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level1_frame_update(benchmark::State& state) {
  freshServices();
  heating();
  for (auto _ : state) eng::Engine::instance().step(kFrame);
  eng::Engine::instance().reset();
}
BENCHMARK(level1_frame_update)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level1_frame_render(benchmark::State& state) {
  freshServices();
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  heating();
  eng::FrameRenderer renderer(*device);
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  eng::Engine::instance().reset();
}
BENCHMARK(level1_frame_render)->Unit(benchmark::kMillisecond)->Repetitions(5);
