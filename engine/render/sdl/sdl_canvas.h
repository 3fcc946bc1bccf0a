// The canvas on an SDL renderer. Every picture is two textured triangles
// through SDL_RenderGeometry with the node's full transform, so rotation,
// scale, skew from nested parents and mirroring all take the same path.
// Tint and opacity are the vertex colour. Textures are made on first use of
// an image and dropped when the image is destroyed.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/render/canvas.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class SdlCanvas final : public Canvas {
 public:
  explicit SdlCanvas(SDL_Renderer* renderer);
  ~SdlCanvas() override;
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  // Design space to output pixels; set at the start of every frame. Also
  // frees the textures of images destroyed since the last frame.
  void beginFrame(const Affine& designToOutput);

  void drawImage(const Image& image, const Rect& source, const Rect& dest, const Affine& toWorld, Color3 tint,
                 std::uint8_t opacity) override;
  void fillRect(const Rect& rect, const Affine& toWorld, Color4 color) override;
  void drawText(const char* text, Vec2 at, float height, const Affine& toWorld, Color4 color) override;

  std::size_t textureCount() const { return textures_.size(); }

 private:
  SDL_Texture* textureFor(const Image& image);
  void dropGoneTextures();

  SDL_Renderer* renderer_;
  Affine view_;
  std::unordered_map<std::uint64_t, SDL_Texture*> textures_;
  int watcher_ = 0;
  std::mutex goneMutex_;
  std::vector<std::uint64_t> gone_;
  std::vector<SDL_Vertex> scratch_;
};

}  // namespace eng
