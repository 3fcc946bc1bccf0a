// The headless renderer on the 300-sprite benchmark frame: drawn in bands by
// several threads it gives the same bytes as one thread; sampling between
// texels it shows the same picture as pixman's bilinear compositing of the
// same scene, and taking the nearest texel the same as SDL's own software
// renderer.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/pixman_field.h"
#include "bench/sprite_field.h"
#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/render/sdl/sdl_canvas.h"
#include "tests/harness/harness.h"

namespace {

class RenderPeerTest : public harness::EngineTest {
 protected:
  // The field drawn by our headless device, at most `bands` bands at once.
  std::shared_ptr<eng::Image> ours(const bench::SpriteField& field, int bands, bool nearest = false) {
    auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
    EXPECT_NE(device, nullptr);
    if (!device) return nullptr;
    auto& canvas = dynamic_cast<eng::SdlCanvas&>(device->canvas());
    canvas.setMaxBands(bands);
    canvas.setNearestSampling(nearest);
    eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{960, 640}));
    eng::FrameRenderer renderer(*device);
    run(field.stage());
    renderer.renderFrame();
    return device->readFrame();
  }
};

// RGBA32 bytes of an ARGB8888 pixel and of an RGBA32 one, for comparing.
struct Rgb {
  int r, g, b;
};
Rgb fromArgb(const SDL_Surface* s, int x, int y) {
  const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(s->pixels) +
                                                                  y * s->pitch + x * 4);
  return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}
Rgb fromRgba(const SDL_Surface* s, int x, int y) {
  const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2]};
}

TEST_F(RenderPeerTest, BandsDrawTheSameBytesAsOneThread) {
  const bench::SpriteField field = bench::SpriteField::make();
  for (const bool nearest : {false, true}) {
    SCOPED_TRACE(nearest ? "nearest texel" : "between texels");
    auto one = ours(field, 1, nearest), many = ours(field, 4, nearest);
    ASSERT_TRUE(one && many);
    const SDL_Surface *a = one->surface(), *b = many->surface();
    ASSERT_EQ(a->h, b->h);
    for (int y = 0; y < a->h; ++y)
      ASSERT_EQ(std::memcmp(static_cast<const unsigned char*>(a->pixels) + y * a->pitch,
                            static_cast<const unsigned char*>(b->pixels) + y * b->pitch, std::size_t(a->w) * 4),
                0)
          << "row " << y;
  }
}

// Both sample the discs between texels with clear outside them, from the
// same transforms, so almost every pixel agrees within a few levels; where
// they differ is on the rims of the turned discs, where the two round
// weights and positions their own ways (pixman holds its transform in
// 16.16, we step along each row from a float start).
TEST_F(RenderPeerTest, SampledBetweenTexelsShowsTheSamePictureAsPixmanBilinear) {
  const bench::SpriteField field = bench::SpriteField::make();
  auto frame = ours(field, 4);
  ASSERT_TRUE(frame);
  bench::PixmanField pixman(field, PIXMAN_FILTER_BILINEAR, 1);
  pixman.render();
  const std::vector<std::uint32_t>& theirs = pixman.frame();
  long close = 0, exact = 0;
  int worst = 0;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 960; ++x) {
      const Rgb p = fromRgba(frame->surface(), x, y);
      const std::uint32_t q = theirs[std::size_t(y) * 960 + std::size_t(x)];
      const int d = std::max({std::abs(p.r - int(q >> 16 & 0xFF)), std::abs(p.g - int(q >> 8 & 0xFF)),
                              std::abs(p.b - int(q & 0xFF))});
      close += d <= 4;
      exact += d == 0;
      worst = std::max(worst, d);
    }
  const double total = 960.0 * 640;
  EXPECT_GE(double(close) / total, 0.99) << close << " within 4 levels, " << exact << " exact, worst " << worst;
}

// The two renderers round blends differently and sample the soft edges of
// the discs a pixel apart in places (SDL rounds its destination rectangles
// and turns pictures with its own sampling). So a pixel of ours counts as
// shown when SDL's frame has the same colour, within a few levels, at that
// pixel or one of its eight neighbours. What is left are single pixels on
// the discs' soft rims, where the alpha falls by a quarter per pixel and
// any rounding shows (about 1 % of the frame here).
TEST_F(RenderPeerTest, TakingTheNearestTexelShowsTheSamePictureAsSdlSoftware) {
  const bench::SpriteField field = bench::SpriteField::make();
  auto frame = ours(field, 4, true);
  ASSERT_TRUE(frame);
  bench::SdlSoftwareField sdl(field);
  ASSERT_TRUE(sdl.ok()) << SDL_GetError();
  sdl.render();
  const SDL_Surface* theirs = sdl.surface();
  auto difference = [&](int x, int y, int tx, int ty) {
    const Rgb p = fromRgba(frame->surface(), x, y), q = fromArgb(theirs, tx, ty);
    return std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
  };
  constexpr int kLevels = 4;
  long same = 0, shown = 0;
  const long total = 960L * 640;
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 960; ++x) {
      if (difference(x, y, x, y) <= kLevels) {
        ++same, ++shown;
        continue;
      }
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int tx = x + dx, ty = y + dy;
          near = tx >= 0 && ty >= 0 && tx < 960 && ty < 640 && difference(x, y, tx, ty) <= kLevels;
        }
      if (near) ++shown;
    }
  EXPECT_GT(double(shown) / double(total), 0.985) << same << " the same, " << shown << " shown of " << total;
  EXPECT_GT(double(same) / double(total), 0.9) << same << " the same of " << total;
}

}  // namespace
