// The 300-sprite field (sprite_field.h) painted by cairo on image surfaces
// into a 960 x 640 premultiplied ARGB frame: the background painted as the
// source, then every disc as a source surface under its transform, painted
// with its opacity, filtered bilinearly or by the nearest texel. With more
// than one band, each band of rows has its own thread, context and
// surfaces over the same pixels, clipped to its rows.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "bench/sprite_field.h"
#include "engine/base/band_workers.h"

namespace bench {

class CairoField {
 public:
  CairoField(const SpriteField& field, cairo_filter_t filter, int bands)
      : field_(field), filter_(filter), workers_(bands),
        frame_(std::size_t(SpriteField::kWidth) * SpriteField::kHeight) {
    background_ = SpriteField::premultiplied(*field.background);
    for (const auto& image : field.images) textures_.push_back(SpriteField::premultiplied(*image));
    for (int b = 0; b < workers_.bands(); ++b) {
      Band band;
      band.frame = wrap(frame_, SpriteField::kWidth, SpriteField::kHeight);
      band.background = wrap(background_, field.background->width(), field.background->height());
      for (std::size_t i = 0; i < textures_.size(); ++i)
        band.textures.push_back(wrap(textures_[i], field.images[i]->width(), field.images[i]->height()));
      band.cr = cairo_create(band.frame);
      const int top = SpriteField::bandTop(b, workers_.bands()), bottom = SpriteField::bandTop(b + 1, workers_.bands());
      cairo_rectangle(band.cr, 0, top, SpriteField::kWidth, bottom - top);
      cairo_clip(band.cr);
      bands_.push_back(band);
    }
  }
  ~CairoField() {
    for (Band& b : bands_) {
      cairo_destroy(b.cr);
      cairo_surface_destroy(b.frame);
      cairo_surface_destroy(b.background);
      for (cairo_surface_t* t : b.textures) cairo_surface_destroy(t);
    }
  }
  CairoField(const CairoField&) = delete;
  CairoField& operator=(const CairoField&) = delete;

  void render() {
    workers_.run(workers_.bands(), [&](int b) { renderBand(bands_[std::size_t(b)]); });
  }

  // The frame, premultiplied ARGB8888, rows of kWidth words.
  const std::vector<std::uint32_t>& frame() const { return frame_; }

 private:
  struct Band {
    cairo_surface_t* frame = nullptr;
    cairo_surface_t* background = nullptr;
    std::vector<cairo_surface_t*> textures;
    cairo_t* cr = nullptr;
  };

  static cairo_surface_t* wrap(std::vector<std::uint32_t>& pixels, int w, int h) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                               w, h, w * 4);
  }

  void renderBand(Band& band) {
    cairo_t* cr = band.cr;
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, band.background, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    for (const SpriteField::Sprite& s : field_.sprites) {
      const eng::Affine p = field_.placement(s);
      cairo_matrix_t m;
      cairo_matrix_init(&m, p.a, p.b, p.c, p.d, p.tx, p.ty);
      cairo_save(cr);
      cairo_transform(cr, &m);
      cairo_set_source_surface(cr, band.textures[std::size_t(s.image)], 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), filter_);
      cairo_paint_with_alpha(cr, s.opacity / 255.0);
      cairo_restore(cr);
    }
    cairo_surface_flush(band.frame);
  }

  const SpriteField& field_;
  cairo_filter_t filter_;
  eng::BandWorkers workers_;
  std::vector<std::uint32_t> frame_;
  std::vector<std::uint32_t> background_;
  std::vector<std::vector<std::uint32_t>> textures_;
  std::vector<Band> bands_;
};

}  // namespace bench
