#include "engine/render/sdl/sdl_canvas.h"

#include <SDL.h>

#include <cmath>

#include "engine/base/log.h"
#include "engine/image/image.h"
#include "engine/render/bitmap_font.h"

namespace eng {
namespace {

SDL_Vertex vertex(Vec2 p, SDL_Color c, float u, float v) {
  SDL_Vertex out;
  out.position = {p.x, p.y};
  out.color = c;
  out.tex_coord = {u, v};
  return out;
}

// Two triangles over a quad given bottom-left, bottom-right, top-right, top-left.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer) : renderer_(renderer) {
  watcher_ = Image::addGoneWatcher([this](std::uint64_t id) {
    std::lock_guard<std::mutex> lock(goneMutex_);
    gone_.push_back(id);
  });
}

SdlCanvas::~SdlCanvas() {
  Image::removeGoneWatcher(watcher_);
  for (auto& [id, texture] : textures_) SDL_DestroyTexture(texture);
}

void SdlCanvas::beginFrame(const Affine& designToOutput) {
  view_ = designToOutput;
  dropGoneTextures();
}

void SdlCanvas::dropGoneTextures() {
  std::vector<std::uint64_t> gone;
  {
    std::lock_guard<std::mutex> lock(goneMutex_);
    gone.swap(gone_);
  }
  for (std::uint64_t id : gone) {
    auto it = textures_.find(id);
    if (it == textures_.end()) continue;
    SDL_DestroyTexture(it->second);
    textures_.erase(it);
  }
}

SDL_Texture* SdlCanvas::textureFor(const Image& image) {
  if (auto it = textures_.find(image.id()); it != textures_.end()) return it->second;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, image.surface());
  if (!t) {
    log("renderer: cannot make a texture of \"%s\": %s", image.path().c_str(), SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  textures_.emplace(image.id(), t);
  return t;
}

void SdlCanvas::drawImage(const Image& image, const Rect& source, const Rect& dest, const Affine& toWorld,
                          Color3 tint, std::uint8_t opacity) {
  if (opacity == 0 || image.width() <= 0 || image.height() <= 0) return;
  SDL_Texture* texture = textureFor(image);
  if (!texture) return;
  const Affine m = view_ * toWorld;
  const float iw = float(image.width()), ih = float(image.height());
  const float u0 = source.minX() / iw, u1 = source.maxX() / iw;
  // Image rows run top-down: the source's top edge (minY) is the node's maxY.
  const float vTop = source.minY() / ih, vBottom = source.maxY() / ih;
  const SDL_Color c{tint.r, tint.g, tint.b, opacity};
  const SDL_Vertex v[4] = {
      vertex(m.apply(Vec2{dest.minX(), dest.minY()}), c, u0, vBottom),
      vertex(m.apply(Vec2{dest.maxX(), dest.minY()}), c, u1, vBottom),
      vertex(m.apply(Vec2{dest.maxX(), dest.maxY()}), c, u1, vTop),
      vertex(m.apply(Vec2{dest.minX(), dest.maxY()}), c, u0, vTop),
  };
  if (std::fabs(m.a) + std::fabs(m.d) < 1e-4f * (std::fabs(m.b) + std::fabs(m.c))) {
    // A quarter turn keeps the quad axis-aligned; SDL's software renderer
    // then takes it for a plain rectangle copy and loses the turn. One
    // triangle per call keeps it on the triangle path.
    SDL_RenderGeometry(renderer_, texture, v, 4, kQuadIndices, 3);
    SDL_RenderGeometry(renderer_, texture, v, 4, kQuadIndices + 3, 3);
    return;
  }
  SDL_RenderGeometry(renderer_, texture, v, 4, kQuadIndices, 6);
}

void SdlCanvas::fillRect(const Rect& rect, const Affine& toWorld, Color4 color) {
  if (color.a == 0) return;
  const Affine m = view_ * toWorld;
  const SDL_Color c{color.r, color.g, color.b, color.a};
  const SDL_Vertex v[4] = {
      vertex(m.apply(Vec2{rect.minX(), rect.minY()}), c, 0, 0),
      vertex(m.apply(Vec2{rect.maxX(), rect.minY()}), c, 0, 0),
      vertex(m.apply(Vec2{rect.maxX(), rect.maxY()}), c, 0, 0),
      vertex(m.apply(Vec2{rect.minX(), rect.maxY()}), c, 0, 0),
  };
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, nullptr, v, 4, kQuadIndices, 6);
}

void SdlCanvas::drawText(const char* text, Vec2 at, float height, const Affine& toWorld, Color4 color) {
  if (!text || color.a == 0 || height <= 0) return;
  const Affine m = view_ * toWorld;
  const float px = height / bitmap_font::kGlyphHeight;
  const SDL_Color c{color.r, color.g, color.b, color.a};
  scratch_.clear();
  float x = at.x;
  for (const char* p = text; *p; ++p, x += bitmap_font::kAdvance * px) {
    const std::uint8_t* rows = bitmap_font::glyph(*p);
    for (int row = 0; row < bitmap_font::kGlyphHeight; ++row) {
      // Row 0 is the top of the glyph; the baseline is the bottom of row 6.
      const float y0 = at.y + float(bitmap_font::kGlyphHeight - 1 - row) * px;
      for (int col = 0; col < bitmap_font::kGlyphWidth; ++col) {
        if (!(rows[row] & (0x10 >> col))) continue;
        const float x0 = x + float(col) * px;
        const Vec2 q[4] = {{x0, y0}, {x0 + px, y0}, {x0 + px, y0 + px}, {x0, y0 + px}};
        for (int i : kQuadIndices) scratch_.push_back(vertex(m.apply(q[i]), c, 0, 0));
      }
    }
  }
  if (scratch_.empty()) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, nullptr, scratch_.data(), int(scratch_.size()), nullptr, 0);
}

}  // namespace eng
