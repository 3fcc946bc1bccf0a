// The 300-sprite frame the renderer is measured on, described once so the
// engine's headless renderer and the other compositors it is measured
// against draw exactly the same scene: a full 960 x 640 background and 300
// soft-edged 64 x 64 discs in eight colours, every third one turned, every
// fourth faded. Without turns (`make(false)`) every disc lies on the pixel
// grid at scale 1.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/image.h"
#include "engine/base/band_workers.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"

namespace bench {

struct SpriteField {
  struct Sprite {
    int image = 0;        // index into `images`
    float x = 0, y = 0;   // centre, design space (y up)
    float rotation = 0;   // degrees, clockwise
    std::uint8_t opacity = 255;
  };
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 640;

  std::shared_ptr<eng::Image> background;
  std::vector<std::shared_ptr<eng::Image>> images;
  std::vector<Sprite> sprites;

  // A disc with a soft edge, so blending does real work.
  static std::shared_ptr<eng::Image> disc(eng::Color3 c) {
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

  static SpriteField make(bool turned = true) {
    SpriteField f;
    f.background = eng::Image::solid(kWidth, kHeight, {20, 60, 120, 255}, "bg");
    for (int i = 0; i < 8; ++i)
      f.images.push_back(disc({static_cast<unsigned char>(40 * i), 200, static_cast<unsigned char>(255 - 30 * i)}));
    for (int i = 0; i < 300; ++i) {
      Sprite s;
      s.image = i % 8;
      s.x = float((i * 37) % kWidth);
      s.y = float((i * 53) % kHeight);
      if (turned && i % 3 == 0) s.rotation = float(i * 7 % 360);
      if (i % 4 == 0) s.opacity = static_cast<std::uint8_t>(120 + i % 100);
      f.sprites.push_back(s);
    }
    return f;
  }

  // Where a sprite's picture lands in the frame: texel space (x right, y
  // down from the picture's top left) to frame pixels (y down), turned
  // clockwise about the picture's centre.
  eng::Affine placement(const Sprite& s) const {
    const eng::Image& image = *images[std::size_t(s.image)];
    const double r = double(s.rotation) * 3.14159265358979323846 / 180.0;
    const float cs = float(std::cos(r)), sn = float(std::sin(r));
    const float hw = float(image.width()) / 2, hh = float(image.height()) / 2;
    const float cx = s.x, cy = float(kHeight) - s.y;
    return {cs, sn, -sn, cs, cx - (cs * hw - sn * hh), cy - (sn * hw + cs * hh)};
  }

  // A picture as premultiplied ARGB8888 words (alpha in the top byte), the
  // form every compositor here blends.
  static std::vector<std::uint32_t> premultiplied(const eng::Image& image) {
    SDL_Surface* s = SDL_ConvertSurfaceFormat(image.surface(), SDL_PIXELFORMAT_ARGB8888, 0);
    std::vector<std::uint32_t> out(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const std::uint32_t p =
            *reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4);
        const std::uint32_t a = p >> 24;
        auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[std::size_t(y) * std::size_t(image.width()) + std::size_t(x)] =
            a << 24 | scale(p >> 16 & 0xFF) << 16 | scale(p >> 8 & 0xFF) << 8 | scale(p & 0xFF);
      }
    SDL_FreeSurface(s);
    return out;
  }

  // The first and one past the last row of band `band` of `bands`, as the
  // engine's renderer splits the frame.
  static int bandTop(int band, int bands) { return kHeight * band / bands; }

  // The scene as engine nodes (pictures anchored at their centres).
  eng::Stage* stage() const {
    eng::Stage* stage = eng::Stage::create();
    eng::Picture* bg = eng::Picture::createWithImage(background);
    bg->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    stage->addChild(bg, 0, "background");
    for (const Sprite& s : sprites) {
      eng::Picture* p = eng::Picture::createWithImage(images[std::size_t(s.image)]);
      p->setPosition(s.x, s.y);
      p->setRotation(s.rotation);
      p->setOpacity(s.opacity);
      stage->addChild(p);
    }
    return stage;
  }
};

// The same field drawn by SDL's software renderer into a 960 x 640 surface:
// SDL_RenderCopyEx for every picture (it turns the ones with a rotation),
// alpha modulation for the faded ones, alpha blending throughout. With more
// than one band, each band of rows is a surface of its own over the same
// pixels with its own renderer, drawn by its own thread.
class SdlSoftwareField {
 public:
  explicit SdlSoftwareField(const SpriteField& field, int bands = 1) : field_(field), workers_(bands) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, SpriteField::kWidth, SpriteField::kHeight, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    for (int b = 0; b < workers_.bands() && surface_; ++b) {
      Band band;
      band.top = SpriteField::bandTop(b, workers_.bands());
      const int rows = SpriteField::bandTop(b + 1, workers_.bands()) - band.top;
      band.surface = SDL_CreateRGBSurfaceWithFormatFrom(static_cast<unsigned char*>(surface_->pixels) +
                                                            std::ptrdiff_t(band.top) * surface_->pitch,
                                                        SpriteField::kWidth, rows, 32, surface_->pitch,
                                                        SDL_PIXELFORMAT_ARGB8888);
      band.renderer = band.surface ? SDL_CreateSoftwareRenderer(band.surface) : nullptr;
      if (band.renderer) {
        band.background = texture(band.renderer, *field.background);
        for (const auto& image : field.images) band.textures.push_back(texture(band.renderer, *image));
      }
      bands_.push_back(band);
    }
  }
  ~SdlSoftwareField() {
    for (Band& b : bands_) {
      for (SDL_Texture* t : b.textures) SDL_DestroyTexture(t);
      if (b.background) SDL_DestroyTexture(b.background);
      if (b.renderer) SDL_DestroyRenderer(b.renderer);
      SDL_FreeSurface(b.surface);
    }
    SDL_FreeSurface(surface_);
  }
  SdlSoftwareField(const SdlSoftwareField&) = delete;
  SdlSoftwareField& operator=(const SdlSoftwareField&) = delete;

  bool ok() const {
    if (!surface_ || bands_.empty()) return false;
    for (const Band& b : bands_) {
      if (!b.renderer || !b.background) return false;
      for (SDL_Texture* t : b.textures)
        if (!t) return false;
    }
    return true;
  }

  void render() {
    workers_.run(workers_.bands(), [&](int b) { renderBand(bands_[std::size_t(b)]); });
  }

  SDL_Surface* surface() const { return surface_; }

 private:
  struct Band {
    int top = 0;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* background = nullptr;
    std::vector<SDL_Texture*> textures;
  };

  static SDL_Texture* texture(SDL_Renderer* renderer, const eng::Image& image) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, image.surface());
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
  }

  void renderBand(Band& band) {
    SDL_Renderer* r = band.renderer;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    const SDL_FRect whole{0, -float(band.top), float(SpriteField::kWidth), float(SpriteField::kHeight)};
    SDL_RenderCopyF(r, band.background, nullptr, &whole);
    for (const SpriteField::Sprite& s : field_.sprites) {
      SDL_Texture* t = band.textures[std::size_t(s.image)];
      const eng::Image& image = *field_.images[std::size_t(s.image)];
      // Design space has y up; the surface has y down.
      const SDL_FRect dest{s.x - image.width() / 2.0f,
                           float(SpriteField::kHeight) - s.y - image.height() / 2.0f - float(band.top),
                           float(image.width()), float(image.height())};
      SDL_SetTextureAlphaMod(t, s.opacity);
      SDL_RenderCopyExF(r, t, nullptr, &dest, s.rotation, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(r);
  }

  const SpriteField& field_;
  eng::BandWorkers workers_;
  SDL_Surface* surface_ = nullptr;
  std::vector<Band> bands_;
};

}  // namespace bench
