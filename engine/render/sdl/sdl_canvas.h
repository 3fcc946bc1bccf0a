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
// texels at the ends of rows are skipped.
// Flat rectangles and text go through the SDL renderer on both (flushed in
// order with the pictures).
//
// On the direct path the pictures of a frame are kept until something else
// must be drawn (a fill, text, the end of the frame) and then drawn in
// horizontal bands by a few threads at once when there is enough to draw:
// the bands are disjoint rows, so the pixels are the same as from one
// thread. Each band first goes over its pictures from the last to the
// first, noting the pixels that pictures write opaque whatever is below
// (full opacity over texels, or all four texels of a sample, of alpha
// 255): all of them for wide pictures (backgrounds, panels), a box of them
// for narrow ones over pictures sampled between texels. It then draws
// every picture, and the frame's clear, only where no later picture writes
// such a pixel: the same bits, with less drawn (hidden_pixels.h).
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
#include "engine/render/sdl/hidden_pixels.h"
#include "engine/render/sdl/pixel_rows.h"
#include "engine/render/sdl/texel_regions.h"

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
  static constexpr int kBorder = 2;
  struct Texture {
    SDL_Texture* gpu = nullptr;      // renderer path
    SDL_Surface* pixels = nullptr;   // direct path: premultiplied ARGB8888 copy, with a clear border kBorder wide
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
    // The same spans stretched over zero texels to whole blocks of eight
    // where the image's row is that wide (`inBlocks`), for pictures of
    // whole rows in step with the pixels.
    std::vector<Span> blocks;
    static Span inBlocks(Span s, int lo, int hi);  // s within [lo, hi), stretched within it; {lo, lo}: none
    // Per row: the longest run of texels of alpha 255, [lo, hi).
    std::vector<Span> opaqueRuns;
    // The largest rectangle of texels of alpha 255, columns and rows
    // inclusive (none when maxU < minU).
    struct Box {
      int minU = 0, maxU = -1, minV = 0, maxV = -1;
    } opaqueBox;
    // Once `regionsKnown`: every texel that is not zero lies in `drawn`;
    // every texel in `flat` is `flatValue` (not zero). Worked out on the
    // drawing thread, before the bands, when the texture is first drawn
    // turned or scaled: most pictures never are, and the large ones
    // (backgrounds) would cost the first frame for nothing.
    mutable bool regionsKnown = false;
    mutable TexelOctagon drawn, flat;
    mutable std::uint32_t flatValue = 0;
  };
  static void knowRegions(const Texture& t);
  const Texture* textureFor(const Image& image);
  // The textures of the images drawn lately, by image id (ids are never
  // used twice): most pictures find theirs here without a hash lookup. An
  // entry goes with its texture.
  struct RecentTexture {
    std::uint64_t id = 0;
    const Texture* texture = nullptr;  // null: the image has none (it could not be made)
  };
  static constexpr std::size_t kRecentTextures = 64;
  RecentTexture recent_[kRecentTextures];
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
  // Lets go of the waiting pictures, drawn or not.
  void dropPending();
  // Columns and rows of the texels a picture shows.
  struct TexelBox {
    int minU, maxU, minV, maxV;
  };
  // Where a picture lands in a band of rows and how it is drawn there.
  struct Placement {
    Affine t;                 // output pixels to texels
    bool filtered = false;    // sampled between texels
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the pixels it can touch in the band
    float sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;  // the source rectangle within the image
    TexelBox texels{};
    bool plain = false;       // untinted, at full opacity
    std::int32_t du = 0, dv = 0;  // texels per pixel along the row, 16.16, on the texel grid
    bool inStep = false;      // one texel per pixel along the row, unturned
    bool axisAligned = false;
    // Axis-aligned on the texel grid: the row's pixels [from, to) from x0,
    // and the texel column of its first one in 16.16.
    int columnsFrom = 0, columnsTo = 0;
    std::int32_t columnsU = 0;
    // On the texel grid and axis-aligned: the texel row of output row y in
    // 16.16, or false where the row shows none.
    bool gridRow(int y, std::int32_t& v) const;
    // gridRow for the rows [y, y + n): whether each shows a texel row and
    // which, clamped to [minV, maxV] (where it shows none, any row).
    void gridRows(int y, int n, int minV, int maxV, bool* shows, int* rows) const;
    // Whether every row of [y0, y1) shows a texel row and gridRows gives
    // row y0's (clamped) as `first` and each next row's `step` (1 or -1)
    // on from the one before: texel rows one for one with the output rows,
    // their positions far enough from texel edges that rounding moves none.
    bool rowsInStep(int y0, int y1, int minV, int maxV, int& first, int& step) const;
  };
  // False when the picture draws nothing in the rows [bandTop, bandBottom).
  bool place(const Blit& blit, int bandTop, int bandBottom, Placement& p) const;
  // The pixels of a picture still to be drawn in a band: per row the span
  // from its first to its last visible pixel and, where hidden pixels lie
  // between, a copy of the hidden bits. Without rows, every pixel.
  struct Visible {
    struct Row {
      int from, to;
      std::ptrdiff_t bits;  // offset of the row's copy in `bits`, -1: one run
    };
    const Row* rows = nullptr;  // from row `top`
    const std::uint64_t* bits = nullptr;  // each copy's first word holds column `base`
    int top = 0, base = 0;
    template <class Draw>
    void runs(int y, int from, int to, int leastGap, const Draw& draw) const {
      if (!rows) {
        if (from < to) draw(from, to);
        return;
      }
      const Row& r = rows[y - top];
      const int a = std::max(from, r.from), b = std::min(to, r.to);
      if (a >= b) return;
      if (r.bits < 0) draw(a, b);
      else hidden_bits::forEachVisibleRun(bits + r.bits, base, a, b, leastGap, draw);
    }
  };
  // Hides the pixels of the band the picture writes opaque whatever is below.
  void hideOpaque(const Blit& blit, const Placement& p, HiddenPixels& hidden) const;
  // One placed picture into its band, where `visible` lets it.
  void blitDirect(const Blit& blit, const Placement& p, const Visible& visible);
  // blitDirect's fast form for a picture on the texel grid, unturned and in
  // step with the pixels along its rows.
  void blitInStep(const Texture& texture, const Placement& p, const Visible& visible, const pixel_rows::RowBlend& blend);
  // The rows [y0, y1) and columns [x0, x1) of a picture sampled between
  // texels through `t` (output pixels to texels), blended by `blendRow`,
  // or where sampled and blended in one go, tinted and faded by
  // `modulation` (none: plain).
  template <class BlendRow>
  // `whole`: the picture is all of its image, so its border may be read.
  void drawFiltered(const Texture& texture, const Affine& t, TexelBox texelBox, bool whole, int x0, int x1, int y0,
                    int y1, const Visible& visible, const pixel_rows::Modulation* modulation,
                    const BlendRow& blendRow);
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
  // What the waiting pictures add up to, noted as each is queued: per row
  // of the target the change in estimated work from the row above (where
  // pictures' rows start and end), their area, and whether any may hide
  // what is below it.
  std::vector<double> rowSteps_;
  float pendingArea_ = 0;
  bool pendingHiding_ = false;
  // The first of them that is sampled between texels (turned or scaled).
  static constexpr std::size_t kNoneSampled = ~std::size_t(0);
  std::size_t firstSampled_ = kNoneSampled;
  BandWorkers workers_;
  // Per band drawn at once: its hidden pixels, and its pictures last to
  // first with what is visible of each (offsets into `rows` and `copies`).
  struct alignas(64) Band {
    HiddenPixels hidden;
    std::vector<Visible::Row> rows;
    std::vector<std::uint64_t> copies;
    struct Item {
      const Blit* blit;
      Placement placement;
      std::ptrdiff_t rows;  // -1: nothing of it hidden
      int base;
    };
    std::vector<Item> items;
  };
  std::vector<Band> bandScratch_;
  // Per row, the estimated work of a batch; each band's first row.
  std::vector<double> rowWork_;
  std::vector<int> bandTops_;
  int maxBands_;
  std::unordered_map<std::uint64_t, Texture> textures_;
  int watcher_ = 0;
  std::atomic<std::thread::id> drawThread_{};  // the thread of the last beginFrame
  std::mutex goneMutex_;
  std::vector<std::uint64_t> gone_;
  std::vector<SDL_Vertex> scratch_;
};

}  // namespace eng
