// The 300-sprite frame the renderer is measured on, described once so the
// engine's headless renderer and SDL's own software renderer draw exactly
// the same scene: a full 960 x 640 background and 300 soft-edged 64 x 64
// discs in eight colours, every third one turned, every fourth faded.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/image/image.h"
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

  static SpriteField make() {
    SpriteField f;
    f.background = eng::Image::solid(kWidth, kHeight, {20, 60, 120, 255}, "bg");
    for (int i = 0; i < 8; ++i)
      f.images.push_back(disc({static_cast<unsigned char>(40 * i), 200, static_cast<unsigned char>(255 - 30 * i)}));
    for (int i = 0; i < 300; ++i) {
      Sprite s;
      s.image = i % 8;
      s.x = float((i * 37) % kWidth);
      s.y = float((i * 53) % kHeight);
      if (i % 3 == 0) s.rotation = float(i * 7 % 360);
      if (i % 4 == 0) s.opacity = static_cast<std::uint8_t>(120 + i % 100);
      f.sprites.push_back(s);
    }
    return f;
  }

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
// alpha modulation for the faded ones, alpha blending throughout.
class SdlSoftwareField {
 public:
  explicit SdlSoftwareField(const SpriteField& field) : field_(field) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, SpriteField::kWidth, SpriteField::kHeight, 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    background_ = texture(*field.background);
    for (const auto& image : field.images) textures_.push_back(texture(*image));
  }
  ~SdlSoftwareField() {
    for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    SDL_DestroyTexture(background_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  SdlSoftwareField(const SdlSoftwareField&) = delete;
  SdlSoftwareField& operator=(const SdlSoftwareField&) = delete;

  bool ok() const { return renderer_ && background_ && textures_.size() == field_.images.size(); }

  void render() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, background_, nullptr, nullptr);
    for (const SpriteField::Sprite& s : field_.sprites) {
      SDL_Texture* t = textures_[std::size_t(s.image)];
      const eng::Image& image = *field_.images[std::size_t(s.image)];
      // Design space has y up; the surface has y down.
      const SDL_FRect dest{s.x - image.width() / 2.0f, float(SpriteField::kHeight) - s.y - image.height() / 2.0f,
                           float(image.width()), float(image.height())};
      SDL_SetTextureAlphaMod(t, s.opacity);
      SDL_RenderCopyExF(renderer_, t, nullptr, &dest, s.rotation, nullptr, SDL_FLIP_NONE);
    }
    SDL_RenderFlush(renderer_);
  }

  SDL_Surface* surface() const { return surface_; }

 private:
  SDL_Texture* texture(const eng::Image& image) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, image.surface());
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
  }

  const SpriteField& field_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* background_ = nullptr;
  std::vector<SDL_Texture*> textures_;
};

}  // namespace bench
