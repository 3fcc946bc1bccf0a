// The 300-sprite field (sprite_field.h) composited by pixman into a 960 x
// 640 premultiplied ARGB frame: the background copied, then every disc
// "over" the frame through its own transform (frame pixels to texels),
// sampled bilinearly or by the nearest texel, faded ones through a solid
// mask. With more than one band, each band of rows is drawn by its own
// thread with its own image objects over the same pixels (a transform
// belongs to an image), exactly as the engine splits its frame.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/sprite_field.h"
#include "engine/base/band_workers.h"

namespace bench {

class PixmanField {
 public:
  PixmanField(const SpriteField& field, pixman_filter_t filter, int bands)
      : field_(field), workers_(bands), frame_(std::size_t(SpriteField::kWidth) * SpriteField::kHeight) {
    background_ = SpriteField::premultiplied(*field.background);
    for (const auto& image : field.images) textures_.push_back(SpriteField::premultiplied(*image));
    for (int b = 0; b < workers_.bands(); ++b) {
      Band band;
      band.frame = wrap(frame_, SpriteField::kWidth, SpriteField::kHeight);
      band.background = wrap(background_, field.background->width(), field.background->height());
      for (std::size_t i = 0; i < textures_.size(); ++i) {
        pixman_image_t* t = wrap(textures_[i], field.images[i]->width(), field.images[i]->height());
        pixman_image_set_filter(t, filter, nullptr, 0);
        band.textures.push_back(t);
      }
      for (const SpriteField::Sprite& s : field.sprites) {
        if (s.opacity == 255) {
          band.masks.push_back(nullptr);
          continue;
        }
        const pixman_color_t alpha{0, 0, 0, std::uint16_t(s.opacity * 257)};
        band.masks.push_back(pixman_image_create_solid_fill(&alpha));
      }
      bands_.push_back(band);
    }
    for (const SpriteField::Sprite& s : field.sprites) {
      const eng::Affine place = field.placement(s);
      const eng::Affine toTexel = place.inverse();
      pixman_transform_t t;
      pixman_transform_init_identity(&t);
      t.matrix[0][0] = pixman_double_to_fixed(toTexel.a);
      t.matrix[0][1] = pixman_double_to_fixed(toTexel.c);
      t.matrix[0][2] = pixman_double_to_fixed(toTexel.tx);
      t.matrix[1][0] = pixman_double_to_fixed(toTexel.b);
      t.matrix[1][1] = pixman_double_to_fixed(toTexel.d);
      t.matrix[1][2] = pixman_double_to_fixed(toTexel.ty);
      transforms_.push_back(t);
      // The frame pixels the picture can reach (bilinear: half a texel out).
      const eng::Image& image = *field.images[std::size_t(s.image)];
      const eng::Rect box = place.apply(eng::Rect{-0.5f, -0.5f, float(image.width()) + 1, float(image.height()) + 1});
      boxes_.push_back({int(std::floor(box.minX())), int(std::floor(box.minY())), int(std::ceil(box.maxX())),
                        int(std::ceil(box.maxY()))});
    }
  }
  ~PixmanField() {
    for (Band& b : bands_) {
      pixman_image_unref(b.frame);
      pixman_image_unref(b.background);
      for (pixman_image_t* t : b.textures) pixman_image_unref(t);
      for (pixman_image_t* m : b.masks)
        if (m) pixman_image_unref(m);
    }
  }
  PixmanField(const PixmanField&) = delete;
  PixmanField& operator=(const PixmanField&) = delete;

  void render() {
    const int bands = workers_.bands();
    workers_.run(bands, [&](int b) { renderBand(bands_[std::size_t(b)], SpriteField::bandTop(b, bands), SpriteField::bandTop(b + 1, bands)); });
  }

  // The frame, premultiplied ARGB8888, rows of kWidth words.
  const std::vector<std::uint32_t>& frame() const { return frame_; }

 private:
  struct Band {
    pixman_image_t* frame = nullptr;
    pixman_image_t* background = nullptr;
    std::vector<pixman_image_t*> textures;
    std::vector<pixman_image_t*> masks;  // per sprite, null when opaque
  };
  struct Box {
    int x0, y0, x1, y1;
  };

  static pixman_image_t* wrap(std::vector<std::uint32_t>& pixels, int w, int h) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pixels.data(), w * 4);
  }

  void renderBand(Band& band, int top, int bottom) {
    const int w = SpriteField::kWidth;
    pixman_image_composite32(PIXMAN_OP_SRC, band.background, nullptr, band.frame, 0, top, 0, 0, 0, top, w, bottom - top);
    for (std::size_t i = 0; i < field_.sprites.size(); ++i) {
      const Box& b = boxes_[i];
      const int x0 = std::max(0, b.x0), x1 = std::min(w, b.x1);
      const int y0 = std::max(top, b.y0), y1 = std::min(bottom, b.y1);
      if (x0 >= x1 || y0 >= y1) continue;
      pixman_image_t* texture = band.textures[std::size_t(field_.sprites[i].image)];
      pixman_image_set_transform(texture, &transforms_[i]);
      pixman_image_composite32(PIXMAN_OP_OVER, texture, band.masks[i], band.frame, x0, y0, 0, 0, x0, y0, x1 - x0,
                               y1 - y0);
    }
  }

  const SpriteField& field_;
  eng::BandWorkers workers_;
  std::vector<std::uint32_t> frame_;
  std::vector<std::uint32_t> background_;
  std::vector<std::vector<std::uint32_t>> textures_;
  std::vector<pixman_transform_t> transforms_;
  std::vector<Box> boxes_;
  std::vector<Band> bands_;
};

}  // namespace bench
