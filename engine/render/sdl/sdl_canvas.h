// The canvas on an SDL renderer.
//
// On a GPU renderer (the window) a picture is two textured triangles
// through SDL_RenderGeometry with the node's full transform (rotation,
// scale, skew from nested parents, mirroring); tint and opacity are the
// vertex colour.
//
// On the software renderer of the headless device, pictures are drawn by
// the canvas itself straight into the renderer's target surface: SDL's own
// software triangles read outside their buffers on some large triangles in
// the SDL this project builds against, and its modulated and turned copies
// are several times too slow. The canvas maps every output pixel centre
// through the inverse of the same full transform and samples the picture
// between its four nearest texels (bilinear, fixed point, premultiplied,
// clear outside the picture, so edges come out soft), multiplies by tint
// and opacity and blends "source over", a row at a time (pixel_rows.h).
// A picture on the pixel grid (whole-texel steps, pixel centres on texel
// centres: unturned or turned by quarters, at scale 1, on whole pixels) is
// copied texel for texel instead, as it samples to exactly that: zero
// texels at the ends of rows are skipped, and the frame's clear is left to
// the pixels the first picture does not cover when that picture is opaque.
// Flat rectangles and text go through the SDL renderer on both (flushed in
// order with the pictures).
//
// On the direct path the pictures of a frame are kept until something else
// must be drawn (a fill, text, the end of the frame) and then drawn in
// horizontal bands by a few threads at once when there is enough to draw:
// the bands are disjoint rows, so the pixels are the same as from one
// thread.
//
// Textures (or converted pixel copies) are made on first use of an image
// and dropped when the image is destroyed: at once when that happens on the
// drawing thread between frames (headless runs draw only the frames a
// capture asks for, so a left scene's copies would otherwise stay until the
// next capture), else at the start of the next frame.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/canvas.h"
#include "engine/base/band_workers.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class SdlCanvas final : public Canvas {
 public:
  // With `target` (the ARGB8888 surface a software renderer draws into)
  // pictures are drawn directly into it; without, through the renderer.
  explicit SdlCanvas(SDL_Renderer* renderer, SDL_Surface* target = nullptr);
  ~SdlCanvas() override;
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  // Starts a frame: design space to output pixels, and the colour the frame
  // starts from. Also frees the textures of images destroyed since the last
  // frame. On the direct path the clear waits for the first drawing, and an
  // opaque picture covering the output replaces it.
  void beginFrame(const Affine& designToOutput, Color4 clear);
  // Everything drawn since beginFrame is in the target (before reading it).
  void finishDrawing();

  void drawImage(const Image& image, const Rect& source, const Rect& dest, const Affine& toWorld, Color3 tint,
                 std::uint8_t opacity) override;
  void fillRect(const Rect& rect, const Affine& toWorld, Color4 color) override;
  void drawText(const char* text, Vec2 at, float height, const Affine& toWorld, Color4 color) override;

  std::size_t textureCount() const { return textures_.size(); }

  // Direct path only: draws pictures with the plain per-pixel loops and
  // clears every frame at once, for tests holding the fast paths to the
  // same pixels.
  void setScalarReference(bool on) { scalarReference_ = on; }
  // Direct path only: takes the nearest texel for every picture, as the
  // canvas once did, instead of sampling between texels wherever a picture
  // is scaled, turned or off the pixel grid (tests and benchmarks compare
  // the two).
  void setNearestSampling(bool on) { nearest_ = on; }
  // Direct path: at most this many bands drawn at once (1: one thread).
  void setMaxBands(int bands) { maxBands_ = std::max(1, std::min(bands, workers_.bands())); }
  int maxBands() const { return maxBands_; }

 private:
  struct Texture {
    SDL_Texture* gpu = nullptr;      // renderer path
    SDL_Surface* pixels = nullptr;   // direct path: premultiplied ARGB8888 copy, with a clear border
    std::uint32_t* origin = nullptr;         // the image's top left texel in `pixels`
    int width = 0, height = 0;       // the image's, without the border
    int pitch = 0;                   // words from one row of `pixels` to the next
    bool opaque = false;             // every texel of the image has alpha 255
    // Per row of the image: the texels from the first to the last one that
    // is not zero (fully transparent), [lo, hi), lo == hi for an empty row.
    struct Span {
      int lo = 0, hi = 0;
    };
    std::vector<Span> spans;
  };
  const Texture* textureFor(const Image& image);
  void dropGoneTextures();
  void dropTexture(std::uint64_t id);
  static void release(Texture& t);
  // A picture waiting to be drawn on the direct path.
  struct Blit {
    const Texture* texture;
    Rect source, dest;
    Affine toOutput;
    Color3 tint;
    std::uint8_t opacity;
    float reachTop, reachBottom;  // the span of output rows it can touch
  };
  // Draws the waiting pictures, first landing what the SDL renderer holds.
  void drawPending();
  // One picture into the rows [bandTop, bandBottom) of the target, which
  // its reach (`reachTop` to `reachBottom`) meets.
  // `clearPending` is the band's: its clear has not been done yet.
  void blitDirect(const Blit& blit, int bandTop, int bandBottom, bool& clearPending);
  // Columns and rows of the texels a picture shows.
  struct TexelBox {
    int minU, maxU, minV, maxV;
  };
  // The rows [y0, y1) and columns [x0, x1) of a picture sampled between
  // texels through `t` (output pixels to texels), blended by `blendRow`.
  template <class BlendRow>
  // `whole`: the picture is all of its image, so its border may be read.
  void drawFiltered(const Affine& t, const std::uint32_t* texels, int pitch, TexelBox texelBox, bool whole, int x0,
                    int x1, int y0, int y1, const BlendRow& blendRow);
  void clearRows(int top, int bottom);
  void clearNow();

  SDL_Renderer* renderer_;
  SDL_Surface* target_;
  Affine view_;
  bool clearPending_ = false;
  std::uint32_t clearPixel_ = 0;  // the clear colour in the target's format
  bool scalarReference_ = false;
  bool nearest_ = false;
  std::vector<Blit> pending_;
  BandWorkers workers_;
  int maxBands_;
  std::unordered_map<std::uint64_t, Texture> textures_;
  int watcher_ = 0;
  std::atomic<std::thread::id> drawThread_{};  // the thread of the last beginFrame
  std::mutex goneMutex_;
  std::vector<std::uint64_t> gone_;
  std::vector<SDL_Vertex> scratch_;
};

}  // namespace eng
