// One 960 x 640 frame of 300 sprites (bench/sprite_field.h) drawn by the
// headless backend, and the same frame drawn by SDL's software renderer.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/render/sdl/sdl_canvas.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "bench/sprite_field.h"

// Ours: the headless device's canvas, drawing in as many bands at once as
// it would or, with `oneBand`, in one.
static void renderSprites(benchmark::State& state, bool oneBand) {
  eng::Engine& engine = eng::Engine::instance();
  engine.reset();
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  if (oneBand) dynamic_cast<eng::SdlCanvas&>(device->canvas()).setMaxBands(1);
  eng::FrameRenderer renderer(*device);
  const bench::SpriteField field = bench::SpriteField::make();
  engine.runFirstStage(field.stage());
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  engine.reset();
}
static void render_300_sprites(benchmark::State& state) { renderSprites(state, false); }
static void render_300_sprites_one_band(benchmark::State& state) { renderSprites(state, true); }
BENCHMARK(render_300_sprites)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_one_band)->Unit(benchmark::kMillisecond)->Repetitions(5);

// SDL's own software renderer on the same scene, for comparison.
static void render_300_sprites_sdl_software(benchmark::State& state) {
  const bench::SpriteField field = bench::SpriteField::make();
  bench::SdlSoftwareField sdl(field);
  if (!sdl.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  sdl.render();
  for (auto _ : state) sdl.render();
}
BENCHMARK(render_300_sprites_sdl_software)->Unit(benchmark::kMillisecond)->Repetitions(5);
