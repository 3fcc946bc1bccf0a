// One 960 x 640 frame of 300 sprites (bench/sprite_field.h) drawn by the
// headless backend (pictures sampled between texels, and by the nearest
// texel for comparison), and the same frame drawn in the same process by
// pixman, by cairo and by SDL's software renderer, each with as many
// threads as ours and with one. Beside them, the least any compositor could
// spend on it: the background copied and every texel of every disc blended
// once, with no sampling.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/cairo_field.h"
#include "bench/pixman_field.h"
#include "bench/sprite_field.h"
#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/base/band_workers.h"
#include "engine/render/sdl/pixel_rows.h"
#include "engine/render/sdl/sdl_canvas.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"

namespace {

// Threads the engine's renderer draws with; every peer gets as many.
int ourBands() {
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {64, 64}, "");
  if (!device) return 1;
  auto& canvas = dynamic_cast<eng::SdlCanvas&>(device->canvas());
  canvas.setMaxBands(1 << 20);
  return canvas.maxBands();
}

struct Ours {
  bool oneBand = false;
  bool nearest = false;
  bool turned = true;
};

// Ours: the headless device's canvas, drawing in as many bands at once as
// it would or, with `oneBand`, in one, the field's scene on the stage.
class OurFrame {
 public:
  OurFrame(const bench::SpriteField& field, Ours how) {
    eng::Engine::instance().reset();
    device_ = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
    if (!device_) return;
    auto& canvas = dynamic_cast<eng::SdlCanvas&>(device_->canvas());
    if (how.oneBand) canvas.setMaxBands(1);
    canvas.setNearestSampling(how.nearest);
    renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
    eng::Engine::instance().runFirstStage(field.stage());
    renderer_->renderFrame();  // textures made outside the timed loop
  }
  ~OurFrame() { eng::Engine::instance().reset(); }
  OurFrame(const OurFrame&) = delete;
  OurFrame& operator=(const OurFrame&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  void render() { renderer_->renderFrame(); }

 private:
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
};

void renderSprites(benchmark::State& state, Ours how) {
  const bench::SpriteField field = bench::SpriteField::make(how.turned);
  OurFrame ours(field, how);
  if (!ours.ok()) {
    state.SkipWithError("no headless device");
    return;
  }
  for (auto _ : state) ours.render();
}

template <class Field>
void renderPeer(benchmark::State& state, Field& field) {
  field.render();
  for (auto _ : state) field.render();
}

// The background copied, then each disc's texels blended once over its
// unturned box with the canvas's own row code (faded ones with their
// opacity), in the same bands.
class BlendBound {
 public:
  BlendBound(const bench::SpriteField& field, int bands)
      : field_(field), workers_(bands), frame_(std::size_t(bench::SpriteField::kWidth) * bench::SpriteField::kHeight) {
    background_ = bench::SpriteField::premultiplied(*field.background);
    for (const auto& image : field.images) textures_.push_back(bench::SpriteField::premultiplied(*image));
  }
  void render() {
    const int bands = workers_.bands();
    workers_.run(bands, [&](int b) { band(bench::SpriteField::bandTop(b, bands), bench::SpriteField::bandTop(b + 1, bands)); });
  }

 private:
  void band(int top, int bottom) {
    constexpr int w = bench::SpriteField::kWidth, h = bench::SpriteField::kHeight;
    std::memcpy(frame_.data() + std::size_t(top) * w, background_.data() + std::size_t(top) * w,
                std::size_t(bottom - top) * w * sizeof(std::uint32_t));
    for (const bench::SpriteField::Sprite& s : field_.sprites) {
      const eng::Image& image = *field_.images[std::size_t(s.image)];
      const std::uint32_t* texels = textures_[std::size_t(s.image)].data();
      const int iw = image.width(), ih = image.height();
      const int left = int(s.x) - iw / 2, first = h - int(s.y) - ih / 2;
      const int x0 = std::max(0, left), x1 = std::min(w, left + iw);
      const eng::pixel_rows::Modulation m{s.opacity, s.opacity, s.opacity, s.opacity};
      for (int y = std::max(top, first); y < std::min(bottom, first + ih); ++y) {
        const std::uint32_t* in = texels + std::size_t(y - first) * std::size_t(iw) + (x0 - left);
        std::uint32_t* out = frame_.data() + std::size_t(y) * w + x0;
        if (s.opacity == 255)
          eng::pixel_rows::blend(in, out, x1 - x0);
        else
          eng::pixel_rows::blendModulated(in, out, x1 - x0, m);
      }
    }
  }

  const bench::SpriteField& field_;
  eng::BandWorkers workers_;
  std::vector<std::uint32_t> frame_;
  std::vector<std::uint32_t> background_;
  std::vector<std::vector<std::uint32_t>> textures_;
};

}  // namespace

static void render_300_sprites(benchmark::State& state) { renderSprites(state, {}); }
static void render_300_sprites_one_band(benchmark::State& state) { renderSprites(state, {.oneBand = true}); }
static void render_300_sprites_nearest(benchmark::State& state) { renderSprites(state, {.nearest = true}); }
static void render_300_sprites_nearest_one_band(benchmark::State& state) {
  renderSprites(state, {.oneBand = true, .nearest = true});
}
static void render_300_sprites_unturned_one_band(benchmark::State& state) {
  renderSprites(state, {.oneBand = true, .turned = false});
}
// Nothing turned: every picture on the pixel grid at scale 1, copied exactly
// whichever way pictures are sampled.
static void render_300_sprites_unturned(benchmark::State& state) { renderSprites(state, {.turned = false}); }
static void render_300_sprites_unturned_nearest(benchmark::State& state) {
  renderSprites(state, {.nearest = true, .turned = false});
}
BENCHMARK(render_300_sprites)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_one_band)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_nearest)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_nearest_one_band)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_unturned_one_band)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_unturned)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_unturned_nearest)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void renderBlendBound(benchmark::State& state, int bands) {
  const bench::SpriteField field = bench::SpriteField::make();
  BlendBound bound(field, bands);
  renderPeer(state, bound);
}
// Ours and the bound by turns, a few frames each, so that both are timed
// at the same speed of this shared machine: the median of the turns'
// ratios. Between turns each side's threads are left time to fall asleep,
// so neither draws beside the other's threads still watching for work.
static void renderBesideBlendBound(benchmark::State& state, bool oneBand) {
  const bench::SpriteField field = bench::SpriteField::make();
  OurFrame ours(field, {.oneBand = oneBand});
  if (!ours.ok()) {
    state.SkipWithError("no headless device");
    return;
  }
  BlendBound bound(field, oneBand ? 1 : ourBands());
  bound.render();
  constexpr int kFramesPerTurn = 10;
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& draw) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Clock::time_point start = Clock::now();
    for (int k = 0; k < kFramesPerTurn; ++k) draw();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  for (auto _ : state) {
    const double mine = timed([&] { ours.render(); });
    const double theirs = timed([&] { bound.render(); });
    ratios.push_back(mine / theirs);
  }
  std::nth_element(ratios.begin(), ratios.begin() + std::ptrdiff_t(ratios.size() / 2), ratios.end());
  state.counters["value"] = ratios[ratios.size() / 2];
  state.SetLabel("ratio");
}
static void render_vs_blend_bound_by_turns(benchmark::State& state) { renderBesideBlendBound(state, false); }
static void render_one_band_vs_blend_bound_by_turns(benchmark::State& state) { renderBesideBlendBound(state, true); }
BENCHMARK(render_vs_blend_bound_by_turns)->MinTime(2.0);
BENCHMARK(render_one_band_vs_blend_bound_by_turns)->MinTime(2.0);

static void render_blend_bound(benchmark::State& state) { renderBlendBound(state, ourBands()); }
static void render_blend_bound_one_thread(benchmark::State& state) { renderBlendBound(state, 1); }
BENCHMARK(render_blend_bound)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_blend_bound_one_thread)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void renderPixman(benchmark::State& state, pixman_filter_t filter, int bands) {
  const bench::SpriteField field = bench::SpriteField::make();
  bench::PixmanField pixman(field, filter, bands);
  renderPeer(state, pixman);
}
static void render_300_sprites_pixman_bilinear(benchmark::State& state) {
  renderPixman(state, PIXMAN_FILTER_BILINEAR, ourBands());
}
static void render_300_sprites_pixman_bilinear_one_thread(benchmark::State& state) {
  renderPixman(state, PIXMAN_FILTER_BILINEAR, 1);
}
static void render_300_sprites_pixman_nearest(benchmark::State& state) {
  renderPixman(state, PIXMAN_FILTER_NEAREST, ourBands());
}
static void render_300_sprites_pixman_nearest_one_thread(benchmark::State& state) {
  renderPixman(state, PIXMAN_FILTER_NEAREST, 1);
}
BENCHMARK(render_300_sprites_pixman_bilinear)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_pixman_bilinear_one_thread)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_pixman_nearest)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_pixman_nearest_one_thread)->Unit(benchmark::kMillisecond)->Repetitions(5);

static void renderCairo(benchmark::State& state, cairo_filter_t filter, int bands) {
  const bench::SpriteField field = bench::SpriteField::make();
  bench::CairoField cairo(field, filter, bands);
  renderPeer(state, cairo);
}
static void render_300_sprites_cairo_bilinear(benchmark::State& state) {
  renderCairo(state, CAIRO_FILTER_BILINEAR, ourBands());
}
static void render_300_sprites_cairo_bilinear_one_thread(benchmark::State& state) {
  renderCairo(state, CAIRO_FILTER_BILINEAR, 1);
}
static void render_300_sprites_cairo_nearest(benchmark::State& state) {
  renderCairo(state, CAIRO_FILTER_NEAREST, ourBands());
}
static void render_300_sprites_cairo_nearest_one_thread(benchmark::State& state) {
  renderCairo(state, CAIRO_FILTER_NEAREST, 1);
}
BENCHMARK(render_300_sprites_cairo_bilinear)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_cairo_bilinear_one_thread)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_cairo_nearest)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_cairo_nearest_one_thread)->Unit(benchmark::kMillisecond)->Repetitions(5);

// SDL's own software renderer: one thread as it has always been measured,
// and one renderer per band.
static void renderSdl(benchmark::State& state, int bands) {
  const bench::SpriteField field = bench::SpriteField::make();
  bench::SdlSoftwareField sdl(field, bands);
  if (!sdl.ok()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  renderPeer(state, sdl);
}
static void render_300_sprites_sdl_software(benchmark::State& state) { renderSdl(state, 1); }
static void render_300_sprites_sdl_software_bands(benchmark::State& state) { renderSdl(state, ourBands()); }
BENCHMARK(render_300_sprites_sdl_software)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(render_300_sprites_sdl_software_bands)->Unit(benchmark::kMillisecond)->Repetitions(5);
