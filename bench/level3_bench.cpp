// The ship-repair scene: building it from its files, and one frame in the
// middle of the activity (the ship in, its first part blinking, the fish and
// shark idling, the trail and the background fish running), update only and
// headless render only.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_support.h"
#include "engine/audio/audio.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/script.h"
#include "engine/storage/settings.h"
#include "game/activities/ship/ship_scene.h"
#include "game/app/stored_keys.h"

namespace {

constexpr float kFrame = 1.0f / 30;

bool prepare(benchmark::State& state) {
  eng::Engine& engine = eng::Engine::instance();
  engine.reset();
  engine.setFrameInterval(kFrame);
  eng::ContentPaths::instance().setRoot(bench::contentDir());
  if (eng::ContentPaths::instance().resolve("Level3.csb").empty()) {
    state.SkipWithError("content not found: pass --content <content root>");
    return false;
  }
  eng::Settings::instance().useMemory();
  eng::Audio::replaceShared(eng::makeAudio(eng::AudioBackend::Recording));
  eng::InputRouter::instance().reset();
  return true;
}

void finish() {
  eng::Engine::instance().reset();
  eng::ReleasePool::instance().drain();
  eng::InputRouter::instance().reset();
}

// Runs the scene, closes the big banner and plays the first act and the
// start of the second by touches, to the first ship part blinking.
bool playToTheShip(benchmark::State& state) {
  eng::Engine& engine = eng::Engine::instance();
  engine.runFirstStage(GamePlaySceneLevel3::createScene());
  engine.step(kFrame);
  eng::Settings::instance().setBool(keys::BigBannerCross, true);
  const eng::script::Result played = eng::script::run(R"(
    wait 18.5
    tap @btn1
    wait 6.5
    drag @key @lock
    wait 5
    tap @fishDummy
    wait 3
    rub @btn2 @bpDummy 260
    wait 1.5
    tap @btn3
    wait 3
    drag @bp @bpDummy
    wait 9.5
    tap @btn4
    wait 3
    drag @sringe @bpDummy
    wait 8.5
    tap @btn5
    wait 5
  )");
  if (!played.ok()) {
    state.SkipWithError(played.message.c_str());
    return false;
  }
  // The frame measured is one with the first ship part blinking.
  GamePlaySceneLevel3* scene = nullptr;
  for (eng::Node* c : engine.runningStage()->children())
    if (auto* s = dynamic_cast<GamePlaySceneLevel3*>(c)) scene = s;
  if (!scene || scene->timeline(2)->currentAnimation() != "itemBlink1" || !scene->timeline(2)->playing()) {
    state.SkipWithError("the ship's first part is not blinking");
    return false;
  }
  return true;
}

}  // namespace

static void level3_build(benchmark::State& state) {
  if (!prepare(state)) return;
  bench::buildScenes(state, [] { return GamePlaySceneLevel3::createScene(); });
  finish();
}
BENCHMARK(level3_build)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level3_frame_update(benchmark::State& state) {
  if (!prepare(state)) return;
  if (!playToTheShip(state)) return finish();
  eng::Engine& engine = eng::Engine::instance();
  for (auto _ : state) engine.step(kFrame);
  finish();
}
BENCHMARK(level3_frame_update)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void level3_frame_render(benchmark::State& state) {
  if (!prepare(state)) return;
  if (!playToTheShip(state)) return finish();
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    finish();
    return;
  }
  eng::FrameRenderer renderer(*device);
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  finish();
}
BENCHMARK(level3_frame_render)->Unit(benchmark::kMillisecond)->Repetitions(5);
