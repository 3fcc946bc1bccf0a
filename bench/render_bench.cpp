// One 960 x 640 frame of 300 sprites drawn by the headless (software)
// backend: 64 x 64 pictures with alpha, a third of them turned, over a full
// background picture.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"

namespace {

// A disc with a soft edge, so blending does real work.
std::shared_ptr<eng::Image> disc(eng::Color3 c) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<unsigned char*>(s->pixels);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      unsigned char* p = px + y * s->pitch + x * 4;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      p[3] = static_cast<unsigned char>(d < 28 ? 255 : d < 32 ? (32 - d) * 63 : 0);
    }
  return std::make_shared<eng::Image>(s, "disc");
}

}  // namespace

static void render_300_sprites(benchmark::State& state) {
  eng::Engine& engine = eng::Engine::instance();
  engine.reset();
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  if (!device) {
    state.SkipWithError("no headless device");
    return;
  }
  eng::FrameRenderer renderer(*device);
  eng::Stage* stage = eng::Stage::create();
  eng::Picture* bg = eng::Picture::createWithImage(eng::Image::solid(960, 640, {20, 60, 120, 255}, "bg"));
  bg->setPosition(480, 320);
  stage->addChild(bg);
  std::vector<std::shared_ptr<eng::Image>> images;
  for (int i = 0; i < 8; ++i)
    images.push_back(disc({static_cast<unsigned char>(40 * i), 200, static_cast<unsigned char>(255 - 30 * i)}));
  for (int i = 0; i < 300; ++i) {
    eng::Picture* p = eng::Picture::createWithImage(images[std::size_t(i) % images.size()]);
    p->setPosition(float((i * 37) % 960), float((i * 53) % 640));
    if (i % 3 == 0) p->setRotation(float(i * 7 % 360));
    if (i % 4 == 0) p->setOpacity(static_cast<std::uint8_t>(120 + i % 100));
    stage->addChild(p);
  }
  engine.runFirstStage(stage);
  renderer.renderFrame();  // textures made outside the timed loop
  for (auto _ : state) renderer.renderFrame();
  engine.reset();
}
BENCHMARK(render_300_sprites)->Unit(benchmark::kMillisecond)->Repetitions(5);
