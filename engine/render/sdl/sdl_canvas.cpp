#include "engine/render/sdl/sdl_canvas.h"

#include <SDL.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/log.h"
#include "engine/image/image.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/sdl/band_split.h"
#include "engine/render/sdl/pixel_rows.h"
#include "engine/render/sdl/octagon_rows.h"
#include "engine/render/sdl/row_steps.h"

namespace eng {
namespace {

using pixel_rows::Modulation;
using pixel_rows::scaleLanes;

SDL_Vertex vertex(Vec2 p, SDL_Color c, float u, float v) {
  SDL_Vertex out;
  out.position = {p.x, p.y};
  out.color = c;
  out.tex_coord = {u, v};
  return out;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
bool hasPrefetchW() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}
const bool kHasPrefetchW = hasPrefetchW();
#endif

// Asks for the cache line at `p` to be made ready for writing. The waiting
// pictures were read by every band thread in the last frame, so each line
// of them that this thread writes again must first be taken back from the
// other cores: asked for ahead, that wait overlaps the work in between.
inline void prefetchForWrite(const void* p) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (kHasPrefetchW) asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p, 1, 3);
#else
  (void)p;
#endif
}

// Two triangles over a quad given bottom-left, bottom-right, top-right, top-left.
constexpr int kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// ceil and floor for values well inside the int range, inline (the library
// calls cost more than the rows they bound).
inline int ceilToInt(float f) {
  const int i = int(f);
  return i + (float(i) < f ? 1 : 0);
}
inline int floorToInt(float f) {
  const int i = int(f);
  return i - (float(i) > f ? 1 : 0);
}

// int(ceil(n / k)) with the quotient held within +-1e6, exactly as the
// division gives it but mostly without dividing: n times the reciprocal `r`
// of k is within a few float steps of the quotient, so when it lies between
// two integers by more than a margin well beyond those, the quotient lies
// between the same two. With r == 0 it divides.
inline int ceilQuotient(float n, float k, float r) {
  const float estimate = n * r;
  const float margin = std::fabs(estimate) * 1e-6f + 1e-20f;
  if (r != 0 && std::fabs(estimate) < 999999.0f) {
    const int c = ceilToInt(estimate);
    if (float(c) - estimate > margin && estimate - float(c - 1) > margin) return c;
  }
  return ceilToInt(std::clamp(n / k, -1e6f, 1e6f));
}

// The pixels x of a row where lo <= f0 + k * x < hi (x counted from 0),
// narrowed into [from, to). `r` is 1 / k.
inline void narrow(float f0, float k, float r, float lo, float hi, int& from, int& to) {
  if (std::fabs(k) < 1e-12f) {
    if (f0 < lo || f0 >= hi) to = from;
    return;
  }
  // Far-off bounds stay in the int range.
  if (k > 0) {
    from = std::max(from, ceilQuotient(lo - f0, k, r));
    to = std::min(to, ceilQuotient(hi - f0, k, r));
  } else {
    from = std::max(from, ceilQuotient(hi - f0, k, r));
    to = std::min(to, ceilQuotient(lo - f0, k, r));
  }
}

// floor(f * 65536 + 0.5): a texel position in 16.16 fixed point, rounded,
// held within +-2^40 so positions and their steps never overflow.
inline std::int64_t toFixed(float f) {
  const double x = std::clamp(double(f) * 65536.0 + 0.5, -1099511627776.0, 1099511627776.0);
  const std::int64_t i = std::int64_t(x);
  return i - (double(i) > x ? 1 : 0);
}

// Positions in 16.16 of a picture sampled between texels through `t`
// (output pixels to texels), half a texel back from the pixel centres: at
// the centre of pixel (0, 0), then per pixel along a row and per row. Each
// pixel's position is exact integer arithmetic from these, whichever band
// draws it.
struct FixedSteps {
  std::int64_t u00, v00, du, dv, duRow, dvRow;
};
FixedSteps fixedSteps(const Affine& t) {
  return {toFixed(t.a * 0.5f + t.c * 0.5f + t.tx - 0.5f), toFixed(t.b * 0.5f + t.d * 0.5f + t.ty - 0.5f),
          toFixed(t.a), toFixed(t.b), toFixed(t.c), toFixed(t.d)};
}

// Narrows [from, to) to the steps k with lo <= p + k * d <= hi, exactly.
// `r` is 1 / d: the bounds it gives are well within a step of the true ones
// (or beyond the span), so they are searched from one step out.
inline void stepsWithin(std::int64_t p, std::int64_t d, float r, std::int64_t lo, std::int64_t hi, int& from,
                        int& to) {
  if (from >= to) return;
  if (d == 0) {
    if (p < lo || p > hi) to = from;
    return;
  }
  float k0 = float(lo - p) * r, k1 = float(hi - p) * r;
  if (k0 > k1) std::swap(k0, k1);
  const float first = float(from - 1), last = float(to);
  const int a0 = std::max(from, ceilToInt(std::clamp(k0, first, last)) - 1);
  const int b0 = std::min(to - 1, floorToInt(std::clamp(k1, first, last)) + 1);
  auto inside = [&](int k) {
    const std::int64_t q = p + std::int64_t(k) * d;
    return q >= lo && q <= hi;
  };
  int a = a0, b = b0;
  while (a <= b && !inside(a)) ++a;
  while (b >= a && !inside(b)) --b;
  if (a > b) {
    to = from;
    return;
  }
  from = a, to = b + 1;
}

// Narrows [from, to) to the steps k with lo <= p + k * d <= hi, or to a
// step fewer at either end (never to one outside): cheaper than
// stepsWithin, for bounds that may leave out a pixel but must not take in
// a wrong one. `r` is 1 / d. In double precision the bounds are far within
// the margin of the true ones for any position a picture can have.
inline void stepsSurelyWithin(std::int64_t p, std::int64_t d, double r, std::int64_t lo, std::int64_t hi, int& from,
                              int& to) {
  if (from >= to) return;
  if (d == 0) {
    if (p < lo || p > hi) to = from;
    return;
  }
  double k0 = double(lo - p) * r, k1 = double(hi - p) * r;
  if (k0 > k1) std::swap(k0, k1);
  constexpr double kMargin = 1.0 / 256;
  // Within [from - 1, to], where truncating towards zero rounds as wanted.
  const double first = std::clamp(k0 + kMargin, double(from) - 1, double(to));
  const double last = std::clamp(k1 - kMargin, double(from) - 1, double(to));
  const int a = int(first) + (double(int(first)) < first ? 1 : 0);  // ceil
  const int b = int(last) - (double(int(last)) > last ? 1 : 0);     // floor
  from = std::max(from, a), to = std::min(to, b + 1);
  if (from > to) to = from;
}

// Narrows the pixels [x0, x1) x [y0, y1) to a box of them all sampled
// through `f` at positions within [uLo, uHi] x [vLo, vHi] (empty when it
// finds none): about the largest such box, checked exactly. The positions
// are linear in the pixel, so a box lies within when its four corners do.
void boxWithin(const FixedSteps& f, std::int64_t uLo, std::int64_t uHi, std::int64_t vLo, std::int64_t vHi, int& x0,
               int& x1, int& y0, int& y1) {
  const double a = double(f.du), c = double(f.duRow), b = double(f.dv), d = double(f.dvRow);
  const double det = a * d - b * c;
  const double hu = double(uHi - uLo) / 2, hv = double(vHi - vLo) / 2;
  if (!(std::fabs(det) > 0) || hu <= 0 || hv <= 0) {
    x1 = x0;
    return;
  }
  // The pixel at the middle of the bounds.
  const double du = (double(uLo) + hu) - double(f.u00), dv = (double(vLo) + hv) - double(f.v00);
  const double xc = (du * d - c * dv) / det, yc = (a * dv - b * du) / det;
  // Half its sides ex, ey: |a| ex + |c| ey <= hu and |b| ex + |d| ey <= hv,
  // for the largest ex * ey: the best under one bound where it keeps the
  // other, else where both meet.
  const double A = std::fabs(a), C = std::fabs(c), B = std::fabs(b), D = std::fabs(d);
  double ex = 0, ey = 0;
  auto keeps = [&](double x, double y) { return A * x + C * y <= hu * (1 + 1e-9) && B * x + D * y <= hv * (1 + 1e-9); };
  auto consider = [&](double x, double y) {
    if (std::isfinite(x) && std::isfinite(y) && keeps(x, y) && x * y > ex * ey) ex = x, ey = y;
  };
  const double inf = std::numeric_limits<double>::infinity();
  consider(A > 0 ? hu / (2 * A) : inf, C > 0 ? hu / (2 * C) : inf);
  consider(B > 0 ? hv / (2 * B) : inf, D > 0 ? hv / (2 * D) : inf);
  if (const double k = A * D - B * C; k != 0) consider((hu * D - C * hv) / k, (A * hv - B * hu) / k);
  if (C == 0 && B == 0) consider(hu / A, hv / D);
  if (A == 0 && D == 0) consider(hv / B, hu / C);
  auto toPixel = [](double x) { return int(std::clamp(x, -1e7, 1e7)); };
  x0 = std::max(x0, toPixel(std::ceil(xc - ex))), x1 = std::min(x1, toPixel(std::floor(xc + ex)) + 1);
  y0 = std::max(y0, toPixel(std::ceil(yc - ey))), y1 = std::min(y1, toPixel(std::floor(yc + ey)) + 1);
  auto inside = [&](int x, int y) {
    const std::int64_t u = f.u00 + x * f.du + y * f.duRow, v = f.v00 + x * f.dv + y * f.dvRow;
    return u >= uLo && u <= uHi && v >= vLo && v <= vHi;
  };
  // Rounding may put a corner a pixel out.
  for (int tries = 0; tries < 3 && x0 < x1 && y0 < y1; ++tries) {
    if (inside(x0, y0) && inside(x1 - 1, y0) && inside(x0, y1 - 1) && inside(x1 - 1, y1 - 1)) return;
    ++x0, --x1, ++y0, --y1;
  }
  x1 = x0;
}

// Whole-texel steps with pixel centres on texel centres: every sample falls
// on one texel, so the nearest texel is the exact copy bilinear sampling
// would give (within float noise far below a weight step).
bool onTexelGrid(const Affine& t) {
  auto whole = [](float f, float within) { return std::fabs(f - std::round(f)) < within; };
  constexpr float kStep = 1e-5f, kOffset = 1.0f / 1024;
  return whole(t.a, kStep) && whole(t.b, kStep) && whole(t.c, kStep) && whole(t.d, kStep) &&
         whole(t.a * 0.5f + t.c * 0.5f + t.tx - 0.5f, kOffset) && whole(t.b * 0.5f + t.d * 0.5f + t.ty - 0.5f, kOffset);
}

}  // namespace

namespace {
// Bands drawn at once, and the least picture area worth sharing out (below
// it, waking the threads costs more than it saves).
int bandCount() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }
constexpr float kParallelArea = 65536;
// Rounds of bands, one band per thread each, with ever less work.
constexpr int kBandRounds = 4;
// Estimated cost of drawing a pixel of a picture, relative to blending an
// unturned one: sampled between texels, or copied whole.
constexpr double kSampledCost = 4, kCopiedCost = 0.25;
// And of each row of the target whatever it shows (the clear, the
// bookkeeping).
constexpr double kRowCost = 16;
// Pictures at least this wide (backgrounds, panels) hide all their opaque
// pixels, row by row; narrower ones hide only a rectangle of them, the
// same few words on every row, as noting more costs about what drawing
// the few dozen pixels it would hide costs.
constexpr int kLeastHiding = 128;
}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, SDL_Surface* target)
    : renderer_(renderer), target_(target), workers_(bandCount()), maxBands_(workers_.bands()) {
  if (target_) rowSteps_.assign(std::size_t(target_->h) + 1, 0.0);
  watcher_ = Image::addGoneWatcher([this](std::uint64_t id) {
    // Mid-frame, waiting pictures still point at their textures.
    if (std::this_thread::get_id() == drawThread_.load(std::memory_order_relaxed) && pending_.empty()) {
      dropTexture(id);
      return;
    }
    std::lock_guard<std::mutex> lock(goneMutex_);
    gone_.push_back(id);
  });
}

SdlCanvas::~SdlCanvas() {
  Image::removeGoneWatcher(watcher_);
  for (auto& [id, texture] : textures_) release(texture);
}

void SdlCanvas::release(Texture& t) {
  if (t.gpu) SDL_DestroyTexture(t.gpu);
  if (t.pixels) SDL_FreeSurface(t.pixels);
  t = {};
}

void SdlCanvas::beginFrame(const Affine& designToOutput, Color4 clear) {
  view_ = designToOutput;
  dropPending();  // a frame left unfinished is dropped with its pictures' textures
  drawThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  dropGoneTextures();
  if (!target_) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
    return;
  }
  SDL_RenderFlush(renderer_);  // anything still queued from the last frame lands under the clear
  clearPixel_ = SDL_MapRGBA(target_->format, clear.r, clear.g, clear.b, clear.a);
  clearPending_ = true;
  if (scalarReference_) clearNow();
}

void SdlCanvas::clearRows(int top, int bottom) {
  for (int y = top; y < bottom; ++y)
    std::fill_n(reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                 std::ptrdiff_t(y) * target_->pitch),
                target_->w, clearPixel_);
}

void SdlCanvas::clearNow() {
  if (!clearPending_) return;
  clearPending_ = false;
  clearRows(0, target_->h);
}

void SdlCanvas::dropPending() {
  if (pending_.empty()) return;
  pending_.clear();
  std::fill(rowSteps_.begin(), rowSteps_.end(), 0.0);
  pendingArea_ = 0;
  pendingHiding_ = false;
  firstSampled_ = kNoneSampled;
}

void SdlCanvas::drawPending() {
  if (pending_.empty()) return;
  SDL_RenderFlush(renderer_);  // fills and text queued before these pictures land first
  const int h = target_->h;
  const int threads = scalarReference_ || pendingArea_ < kParallelArea ? 1 : maxBands_;
  // A few rounds of bands per thread, taken in turn: a thread that wakes
  // late leaves its rows to the others, and the last bands are small, so
  // the threads finish close together. Per row of the target, the
  // estimated work of the pictures that reach it.
  rowWork_.resize(std::size_t(h));
  double level = 0, total = 0;
  for (std::size_t y = 0; y < rowWork_.size(); ++y) total += rowWork_[y] = (level += rowSteps_[y]) + kRowCost;
  band_split::cut(rowWork_, total, threads, threads == 1 ? 1 : kBandRounds, bandTops_);
  const int bands = int(bandTops_.size()) - 1;
  if (bandScratch_.size() < std::size_t(bands)) bandScratch_.resize(std::size_t(bands));
  const bool clearPending = clearPending_;
  // The reference draws every pixel of every picture; without a picture
  // that can hide any, nothing is hidden.
  const bool cull = !scalarReference_ && pendingHiding_;
  workers_.run(bands, threads, [&](int band) {
    const int top = bandTops_[std::size_t(band)], bottom = bandTops_[std::size_t(band + 1)];
    Band& s = bandScratch_[std::size_t(band)];
    s.items.clear();
    s.rows.clear();
    s.copies.clear();
    if (cull) s.hidden.reset(target_->w, top, bottom);
    // The box around the pixels wide pictures hide.
    int wideX0 = target_->w, wideX1 = 0, wideY0 = bottom, wideY1 = top;
    // Last to first: each picture notes what those after it leave visible,
    // then hides its own opaque pixels from those before it.
    for (auto b = pending_.rbegin(); b != pending_.rend(); ++b) {
      if (b->reachBottom < float(top) || b->reachTop > float(bottom)) continue;
      Band::Item item{&*b, {}, -1, 0};
      const Placement& p = item.placement;
      if (!place(*b, top, bottom, item.placement)) continue;
      if (!cull) {
        s.items.push_back(item);
        continue;
      }
      // Only a picture under hidden pixels is gone over row by row, and a
      // narrow one on the pixel grid only under those of wide pictures: a
      // few hidden pixels of its rows cost it less than the rows' bookkeeping.
      const bool wide = p.x1 - p.x0 >= kLeastHiding;
      if (wide || p.filtered ? s.hidden.meets(p.x0, p.x1, p.y0, p.y1)
                             : p.x0 < wideX1 && p.x1 > wideX0 && p.y0 < wideY1 && p.y1 > wideY0) {
        const int firstWord = p.x0 >> 6, words = ((p.x1 - 1) >> 6) - firstWord + 1, base = firstWord * 64;
        const std::uint64_t head = ~0ull << (p.x0 & 63), tail = ~0ull >> (63 - ((p.x1 - 1) & 63));
        auto within = [&](int k) { return (k == 0 ? head : ~0ull) & (k == words - 1 ? tail : ~0ull); };
        const std::size_t rowsAt = s.rows.size();
        s.rows.resize(rowsAt + std::size_t(p.y1 - p.y0));
        const std::uint64_t columns = HiddenPixels::stripeWords(p.x0, p.x1);
        // Per row, the hidden bits under the picture in `h`, the visible
        // ones in `v`, and the row's first and last visible columns from
        // base; for at most two words without a loop.
        const std::uint64_t mask0 = words == 1 ? head & tail : head, mask1 = words == 2 ? tail : 0;
        bool open = false, hidden = false;
        auto visibleOf = [&](const std::uint64_t* bits, Visible::Row& row) {
          int first = -1, last = -1;
          bool gaps = false;
          if (words <= 2) {
            const std::uint64_t w0 = bits[0], w1 = words == 2 ? bits[1] : 0;
            const std::uint64_t v0 = ~w0 & mask0, v1 = ~w1 & mask1, h0 = w0 & mask0, h1 = w1 & mask1;
            if ((h0 | h1) == 0) {
              row = {p.x0, p.x1, -1};
              open = true;
              return;
            }
            hidden = true;
            if ((v0 | v1) == 0) {
              row = {0, 0, -1};
              return;
            }
            first = v0 ? __builtin_ctzll(v0) : 64 + __builtin_ctzll(v1);
            last = v1 ? 127 - __builtin_clzll(v1) : 63 - __builtin_clzll(v0);
            // Hidden pixels between the two.
            const std::uint64_t from0 = first < 64 ? ~0ull << first : 0;
            const std::uint64_t from1 = first < 64 ? ~0ull : ~0ull << (first - 64);
            const std::uint64_t to0 = last < 64 ? ~0ull >> (63 - last) : ~0ull;
            const std::uint64_t to1 = last < 64 ? 0 : ~0ull >> (127 - last);
            gaps = ((h0 & from0 & to0) | (h1 & from1 & to1)) != 0;
          } else {
            // The first visible column from the left, the last from the
            // right: mostly in the end words.
            int k = 0;
            while (k < words && !(~bits[k] & within(k))) ++k;
            if (k == words) {
              row = {0, 0, -1};
              hidden = true;
              return;
            }
            first = k * 64 + __builtin_ctzll(~bits[k] & within(k));
            int j = words - 1;
            while (!(~bits[j] & within(j))) --j;
            last = j * 64 + 63 - __builtin_clzll(~bits[j] & within(j));
            hidden = hidden || base + first != p.x0 || base + last + 1 != p.x1;
            // One run unless hidden pixels lie between.
            for (int k = first >> 6; k <= last >> 6 && !gaps; ++k) {
              const std::uint64_t from = k == first >> 6 ? ~0ull << (first & 63) : ~0ull;
              const std::uint64_t to = k == last >> 6 ? ~0ull >> (63 - (last & 63)) : ~0ull;
              gaps = (bits[k] & from & to) != 0;
            }
          }
          open = true;
          std::ptrdiff_t copy = -1;
          if (gaps) {
            copy = std::ptrdiff_t(s.copies.size());
            s.copies.insert(s.copies.end(), bits, bits + words);
            hidden = true;
          }
          row = {base + first, base + last + 1, copy};
        };
        Visible::Row* row = s.rows.data() + rowsAt;
        const std::uint64_t* bits = s.hidden.row(p.y0) + firstWord;
        const int stride = s.hidden.words();
        for (int y = p.y0; y < p.y1;) {
          const int stripeEnd = std::min(p.y1, s.hidden.stripeEnd(y));
          if (s.hidden.meets(y, columns)) {
            for (; y < stripeEnd; ++y, ++row, bits += stride) visibleOf(bits, *row);
          } else {
            open = true;
            for (; y < stripeEnd; ++y, ++row, bits += stride) *row = {p.x0, p.x1, -1};
          }
        }
        if (!open) {  // wholly hidden in this band
          s.rows.resize(rowsAt);
          continue;
        }
        if (hidden) item.rows = std::ptrdiff_t(rowsAt), item.base = base;
        else s.rows.resize(rowsAt);
      }
      // A narrow picture hides only from the pictures sampled between
      // texels below it.
      if (wide) {
        hideOpaque(*b, p, s.hidden);
        wideX0 = std::min(wideX0, p.x0), wideX1 = std::max(wideX1, p.x1);
        wideY0 = std::min(wideY0, p.y0), wideY1 = std::max(wideY1, p.y1);
      } else if (std::size_t(pending_.rend() - b) - 1 > firstSampled_) {
        hideOpaque(*b, p, s.hidden);
      }
      s.items.push_back(item);
    }
    // The clear where no picture hides it.
    for (int y = top; y < bottom && clearPending; ++y) {
      std::uint32_t* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                            std::ptrdiff_t(y) * target_->pitch);
      auto clear = [&](int from, int to) { std::fill(row + from, row + to, clearPixel_); };
      if (cull) s.hidden.forEachVisibleRun(y, 0, target_->w, hidden_bits::kCopyGap, clear);
      else clear(0, target_->w);
    }
    for (auto item = s.items.rbegin(); item != s.items.rend(); ++item) {
      Visible visible;
      if (item->rows >= 0) visible = {s.rows.data() + item->rows, s.copies.data(), item->placement.y0, item->base};
      blitDirect(*item->blit, item->placement, visible);
    }
  });
  clearPending_ = false;
  dropPending();
}

void SdlCanvas::finishDrawing() {
  if (!target_) return;
  drawPending();
  clearNow();
}

void SdlCanvas::dropGoneTextures() {
  std::vector<std::uint64_t> gone;
  {
    std::lock_guard<std::mutex> lock(goneMutex_);
    gone.swap(gone_);
  }
  for (std::uint64_t id : gone) dropTexture(id);
}

void SdlCanvas::dropTexture(std::uint64_t id) {
  if (RecentTexture& r = recent_[id % kRecentTextures]; r.id == id) r = {};
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  release(it->second);
  textures_.erase(it);
}

void SdlCanvas::knowRegions(const Texture& t) {
  if (t.regionsKnown || !t.origin) return;
  t.drawn = nonzeroBounds(t.origin, t.pitch, t.width, t.height);
  const FlatRegion flat = flatRegion(t.origin, t.pitch, t.width, t.height);
  t.flat = flat.octagon, t.flatValue = flat.value;
  t.regionsKnown = true;
}

const SdlCanvas::Texture* SdlCanvas::textureFor(const Image& image) {
  RecentTexture& recent = recent_[image.id() % kRecentTextures];
  if (recent.id == image.id()) return recent.texture;
  if (auto it = textures_.find(image.id()); it != textures_.end()) {
    recent = {image.id(), it->second.gpu || it->second.pixels ? &it->second : nullptr};
    return recent.texture;
  }
  Texture t;
  if (target_) {
    // The direct path blends premultiplied texels in the target's format,
    // kept with a border of clear ones, so sampling between texels at the
    // picture's edges reads clear outside it without checks. Two texels
    // wide: turned pictures' rows may then be bounded loosely by up to a
    // texel (see drawFiltered).
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(image.surface(), SDL_PIXELFORMAT_ARGB8888, 0);
    if (converted)
      t.pixels = SDL_CreateRGBSurfaceWithFormat(0, converted->w + 2 * kBorder, converted->h + 2 * kBorder, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
    if (t.pixels) {
      std::memset(t.pixels->pixels, 0, std::size_t(t.pixels->h) * std::size_t(t.pixels->pitch));
      t.width = converted->w, t.height = converted->h, t.pitch = t.pixels->pitch / 4;
      t.origin = static_cast<std::uint32_t*>(t.pixels->pixels) + kBorder * (t.pitch + 1);
      t.opaque = true;
      t.spans.resize(std::size_t(t.height));
      t.opaqueRuns.resize(std::size_t(t.height));
      // Per column, how many texels of alpha 255 end at this row.
      std::vector<int> heights(std::size_t(t.width), 0);
      LargestRectangle largest;
      for (int y = 0; y < t.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(converted->pixels) +
                                                                std::ptrdiff_t(y) * converted->pitch);
        std::uint32_t* row = t.origin + std::ptrdiff_t(y) * t.pitch;
        Texture::Span& span = t.spans[std::size_t(y)];
        Texture::Span& run = t.opaqueRuns[std::size_t(y)];
        span.lo = t.width;
        int runFrom = 0;
        for (int x = 0; x < t.width; ++x) {
          const std::uint32_t p = in[x], a = p >> 24;
          t.opaque = t.opaque && a == 255;
          row[x] = (a << 24) | (scaleLanes(p & 0xFF00FFu, a)) | (scaleLanes((p >> 8) & 0xFFu, a) << 8);
          if (row[x] != 0) span.lo = std::min(span.lo, x), span.hi = x + 1;
          if (a != 255) runFrom = x + 1;
          else if (x + 1 - runFrom > run.hi - run.lo) run = {runFrom, x + 1};
          heights[std::size_t(x)] = a == 255 ? heights[std::size_t(x)] + 1 : 0;
        }
        if (span.lo >= span.hi) span = {};
        t.blocks.push_back(Texture::inBlocks(span, 0, t.width));
        largest.row(y, heights, [](int) { return false; });
      }
      if (const TexelOctagon& b = largest.box(); largest.area() > 0) t.opaqueBox = {b.minX, b.maxX, b.minY, b.maxY};
    }
    SDL_FreeSurface(converted);
  } else if ((t.gpu = SDL_CreateTextureFromSurface(renderer_, image.surface()))) {
    SDL_SetTextureBlendMode(t.gpu, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.gpu, SDL_ScaleModeLinear);
  }
  // A failure is remembered too, so it is logged once and not retried every frame.
  Texture& kept = textures_.emplace(image.id(), t).first->second;
  recent = {image.id(), t.gpu || t.pixels ? &kept : nullptr};
  if (!recent.texture) log("renderer: cannot make a texture of \"%s\": %s", image.path().c_str(), SDL_GetError());
  return recent.texture;
}

void SdlCanvas::drawImage(const Image& image, const Rect& source, const Rect& dest, const Affine& toWorld,
                          Color3 tint, std::uint8_t opacity) {
  if (opacity == 0 || image.width() <= 0 || image.height() <= 0) return;
  if (source.size.width <= 0 || source.size.height <= 0 || dest.size.width <= 0 || dest.size.height <= 0) return;
  const Affine m = view_ * toWorld;
  Rect box;
  if (target_) {
    // A picture wholly outside the output (a popup waiting off screen) gets
    // no pixel copy.
    box = m.apply(dest);
    if (box.maxX() <= 0 || box.minX() >= float(target_->w) || box.maxY() <= 0 || box.minY() >= float(target_->h))
      return;
  }
  const Texture* texture = textureFor(image);
  if (!texture) return;
  if (texture->pixels) {
    // Rows the picture cannot reach even sampled between texels (half a
    // texel beyond its edges) are left alone by every band.
    // Half a texel and a texel in node space: for a picture at its own
    // size (most) the ratios are exactly 1, and need no division.
    float halfX = 0.5f, halfY = 0.5f, fullX = 1, fullY = 1;
    if (source.size.width != dest.size.width || source.size.height != dest.size.height ||
        !std::isfinite(dest.size.width) || !std::isfinite(dest.size.height)) {
      const float kx = source.size.width / dest.size.width, ky = source.size.height / dest.size.height;
      halfX = 0.5f / kx, halfY = 0.5f / ky, fullX = 1 / kx, fullY = 1 / ky;
    }
    const Rect reachable =
        m.apply(Rect{dest.minX() - halfX, dest.minY() - halfY, dest.size.width + fullX, dest.size.height + fullY});
    // A few pictures ahead, where they will be queued.
    if (constexpr std::size_t kAhead = 8; pending_.size() + kAhead < pending_.capacity()) {
      const Blit* ahead = pending_.data() + pending_.size() + kAhead;
      prefetchForWrite(ahead);
      prefetchForWrite(reinterpret_cast<const char*>(ahead + 1) - 1);
    }
    pending_.push_back({texture, source, dest, m, tint, opacity, reachable.minY(), reachable.maxY()});
    // The work it adds to the rows it reaches, for sharing the rows out
    // between the threads, and whether it may hide what is below it: at
    // full opacity, with texels of alpha 255, and wide or over a picture
    // sampled between texels (a few pixels to spare for rounding its box
    // out to whole pixels).
    pendingHiding_ = pendingHiding_ || (opacity == 255 && texture->opaqueBox.minU <= texture->opaqueBox.maxU &&
                                        (reachable.size.width + 3 >= float(kLeastHiding) ||
                                         firstSampled_ < pending_.size() - 1));
    const int h = target_->h;
    const float width = std::min(box.size.width, float(target_->w));
    pendingArea_ += width * std::min(box.size.height, float(h));
    const bool sampled = m.b != 0 || m.c != 0 || std::fabs(box.size.width - source.size.width) > 0.5f ||
                         std::fabs(box.size.height - source.size.height) > 0.5f;
    if (sampled) {
      knowRegions(*texture);
      firstSampled_ = std::min(firstSampled_, pending_.size() - 1);
    }
    const bool copied =
        !sampled && texture->opaque && opacity == 255 && tint.r == 255 && tint.g == 255 && tint.b == 255;
    const double cost = double(width) * (sampled ? kSampledCost : copied ? kCopiedCost : 1.0);
    const int first = std::clamp(floorToInt(std::max(reachable.minY(), -1.0f)), 0, h);
    const int end = std::clamp(ceilToInt(std::min(reachable.maxY(), float(h) + 1)), first, h);
    rowSteps_[std::size_t(first)] += cost;
    rowSteps_[std::size_t(end)] -= cost;
    return;
  }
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
  SDL_RenderGeometry(renderer_, texture->gpu, v, 4, kQuadIndices, 6);
}


bool SdlCanvas::Placement::gridRow(int y, std::int32_t& v) const {
  const float v0 = t.d * (float(y) + 0.5f) + t.ty;
  if (v0 < sy0 || v0 >= sy1) return false;
  v = std::int32_t(v0 * 65536.0f + 0.5f);
  return true;
}

void SdlCanvas::Placement::gridRows(int y, int n, int minV, int maxV, bool* shows, int* rows) const {
  // gridRow's arithmetic with no branch, so several rows are worked out at
  // once. Where a row shows a texel row its position is within [sy0, sy1)
  // and the clamp changes nothing.
  for (int j = 0; j < n; ++j) {
    const float v0 = t.d * (float(y + j) + 0.5f) + t.ty;
    shows[j] = (v0 >= sy0) & (v0 < sy1);
    rows[j] = std::clamp(std::int32_t(std::clamp(v0, sy0, sy1) * 65536.0f + 0.5f) >> 16, minV, maxV);
  }
}

bool SdlCanvas::Placement::rowsInStep(int y0, int y1, int minV, int maxV, int& first, int& step) const {
  if ((t.d != 1.0f && t.d != -1.0f) || y0 >= y1) return false;
  // Row y's texel position is exactly +-(y + 0.5) + ty, so the fractions of
  // all rows' positions are that of ty + 0.5. gridRow rounds it once in the
  // sum and once in 16.16 (at most 2^-23 of its size plus 2^-17 together):
  // with the fraction clear of 0 and 1 by twice that, every row lands one
  // texel row on from the one before.
  const double e = double(t.ty) + 0.5, fraction = e - std::floor(e);
  const double margin = 2 * ((double(std::max(std::fabs(sy0), std::fabs(sy1))) + 1) * 0x1p-23 + 0x1p-17);
  if (!(fraction > margin && fraction < 1 - margin)) return false;
  // The rows' positions move one way, so when the first and the last row
  // show a texel row, every row between does.
  std::int32_t top, bottom;
  if (!gridRow(y0, top) || !gridRow(y1 - 1, bottom)) return false;
  step = t.d > 0 ? 1 : -1;
  first = std::clamp(top >> 16, minV, maxV);
  return std::clamp(bottom >> 16, minV, maxV) == first + step * (y1 - 1 - y0);
}

bool SdlCanvas::place(const Blit& blit, int bandTop, int bandBottom, Placement& p) const {
  const Texture& texture = *blit.texture;
  const Rect& source = blit.source;
  const Rect& dest = blit.dest;
  const Affine& m = blit.toOutput;
  // Node space -> source texels: x from the left, y from the top row.
  const float kx = source.size.width / dest.size.width, ky = source.size.height / dest.size.height;
  const Affine nodeToTexel{kx, 0, 0, -ky, source.minX() - dest.minX() * kx, source.minY() + dest.maxY() * ky};
  const float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < 1e-12f) return false;  // squashed flat: nothing covers a pixel centre
  const Affine t = p.t = nodeToTexel * m.inverse();
  // A transform gone infinite or NaN (a broken parent) draws nothing rather
  // than feeding NaN into the integer row bounds.
  for (float f : {t.a, t.b, t.c, t.d, t.tx, t.ty})
    if (!std::isfinite(f)) return false;
  p.filtered = !nearest_ && !onTexelGrid(t);

  // Output rows and columns the quad can touch; sampled between texels, it
  // fades out over half a texel beyond its edges.
  const float reachX = p.filtered ? 0.5f / kx : 0, reachY = p.filtered ? 0.5f / ky : 0;
  const Rect box = m.apply(Rect{dest.minX() - reachX, dest.minY() - reachY, dest.size.width + 2 * reachX,
                                dest.size.height + 2 * reachY});
  p.x0 = std::max(0, floorToInt(std::max(box.minX(), -1e6f)));
  p.x1 = std::min(target_->w, ceilToInt(std::min(box.maxX(), 1e6f)));
  p.y0 = std::max(bandTop, floorToInt(std::max(box.minY(), -1e6f)));
  p.y1 = std::min(bandBottom, ceilToInt(std::min(box.maxY(), 1e6f)));
  if (p.x0 >= p.x1 || p.y0 >= p.y1) return false;

  // Texels inside the source rectangle (and the image).
  p.sx0 = std::max(0.0f, source.minX()), p.sy0 = std::max(0.0f, source.minY());
  p.sx1 = std::min(float(texture.width), source.maxX()), p.sy1 = std::min(float(texture.height), source.maxY());
  if (p.sx0 >= p.sx1 || p.sy0 >= p.sy1) return false;
  p.texels = {int(p.sx0), int(std::ceil(p.sx1)) - 1, int(p.sy0), int(std::ceil(p.sy1)) - 1};
  const Color3 tint = blit.tint;
  p.plain = tint.r == 255 && tint.g == 255 && tint.b == 255 && blit.opacity == 255;
  constexpr float kOne = 65536.0f;
  // Unturned and unscaled along the row (most pictures): one source row per
  // output row, texels in step with the pixels.
  p.du = std::int32_t(std::lround(t.a * kOne)), p.dv = std::int32_t(std::lround(t.b * kOne));
  p.inStep = p.dv == 0 && p.du == std::int32_t(kOne);
  // Unturned pictures (most of them) share one column span and first texel
  // column across all their rows: only the texel row changes.
  p.axisAligned = t.b == 0 && t.c == 0;
  if (!p.filtered && p.axisAligned) {
    // narrow ignores tiny steps; the reference divides.
    const float ra = scalarReference_ || std::fabs(t.a) < 1e-12f ? 0.0f : 1.0f / t.a;
    const float u0 = t.a * (float(p.x0) + 0.5f) + t.tx;
    p.columnsFrom = 0, p.columnsTo = p.x1 - p.x0;
    narrow(u0, t.a, ra, p.sx0, p.sx1, p.columnsFrom, p.columnsTo);
    if (p.columnsFrom < p.columnsTo) p.columnsU = std::int32_t((u0 + t.a * float(p.columnsFrom)) * kOne + 0.5f);
  }
  return true;
}

void SdlCanvas::hideOpaque(const Blit& blit, const Placement& p, HiddenPixels& hidden) const {
  // Texels of alpha 255 at full opacity (tinted or not) give alpha 255,
  // which "source over" puts in place of whatever was there.
  if (blit.opacity != 255) return;
  const Texture& texture = *blit.texture;
  const Texture::Box& o = texture.opaqueBox;
  if (o.minU > o.maxU) return;
  const int minU = p.texels.minU, maxU = p.texels.maxU, minV = p.texels.minV, maxV = p.texels.maxV;
  // A narrow picture hides only the pixels of its largest opaque rectangle
  // (turned: a box of pixels inside it), a few words on each row.
  const bool narrow = p.x1 - p.x0 < kLeastHiding;
  if (!p.filtered) {
    // On the texel grid, unturned: pixel x of a row shows texel x - shift
    // of one texel row, as the row code draws it.
    if (!p.inStep || !p.axisAligned || p.columnsFrom >= p.columnsTo) return;
    const int first = std::clamp(p.columnsU >> 16, minU, maxU);
    const int count = std::min(p.columnsTo - p.columnsFrom, maxU - first + 1);
    const int shift = p.x0 + p.columnsFrom - first;
    if (narrow) {
      const int from = std::max(first, o.minU) + shift, to = std::min(first + count, o.maxU + 1) + shift;
      if (from >= to) return;
      // The rows showing the rectangle's texel rows: texel rows follow
      // output rows in order, so they are one run of rows, searched for
      // from one in its middle.
      auto inBox = [&](int y) {
        std::int32_t v;
        if (!p.gridRow(y, v)) return false;
        const int iv = std::clamp(v >> 16, minV, maxV);
        return iv >= o.minV && iv <= o.maxV;
      };
      const float middle = (float(o.minV + o.maxV + 1) / 2 - p.t.ty) / p.t.d - 0.5f;
      const int inside = std::isfinite(middle) ? std::clamp(int(std::clamp(middle, -1e7f, 1e7f)), p.y0, p.y1 - 1) : p.y0;
      if (!inBox(inside)) return;  // hides too little to look further
      int lo = p.y0, hi = inside;
      while (lo < hi) {
        const int m = lo + (hi - lo) / 2;
        inBox(m) ? hi = m : lo = m + 1;
      }
      const int start = lo;
      lo = inside, hi = p.y1 - 1;
      while (lo < hi) {
        const int m = hi - (hi - lo) / 2;
        inBox(m) ? lo = m : hi = m - 1;
      }
      hidden.hideBox(from, to, start, lo + 1);
      return;
    }
    auto hideRow = [&](int y, int iv) {
      const Texture::Span run = texture.opaqueRuns[std::size_t(iv)];
      hidden.hide(y, std::max(first, run.lo) + shift, std::min(first + count, run.hi) + shift);
    };
    if (int firstV, stepV; p.rowsInStep(p.y0, p.y1, minV, maxV, firstV, stepV)) {
      // Every row shows a texel row; of an opaque image, all of it.
      if (texture.opaque) {
        hidden.hideBox(first + shift, first + count + shift, p.y0, p.y1);
        return;
      }
      for (int y = p.y0, iv = firstV; y < p.y1; ++y, iv += stepV) hideRow(y, iv);
      return;
    }
    for (int y = p.y0; y < p.y1; ++y) {
      std::int32_t v;
      if (p.gridRow(y, v)) hideRow(y, std::clamp(v >> 16, minV, maxV));
    }
    return;
  }
  // Sampled between texels: opaque where all four texels of the sample
  // are, which for a texel position u (16.16, half a texel back) means
  // columns u >> 16 and the one after it inside [lo, hi].
  const FixedSteps f = fixedSteps(p.t);
  const float ru = f.du ? 1.0f / float(f.du) : 0;
  auto within = [](int lo, int hi) { return std::pair{std::int64_t(lo) * 65536, std::int64_t(hi) * 65536 - 1}; };
  if (narrow) {
    const int u0 = std::max(o.minU, minU), u1 = std::min(o.maxU, maxU);
    const int v0 = std::max(o.minV, minV), v1 = std::min(o.maxV, maxV);
    if (u1 <= u0 || v1 <= v0) return;
    const auto [uLo, uHi] = within(u0, u1);
    const auto [vLo, vHi] = within(v0, v1);
    int x0 = p.x0, x1 = p.x1, y0 = p.y0, y1 = p.y1;
    boxWithin(f, uLo, uHi, vLo, vHi, x0, x1, y0, y1);
    if (x0 < x1) hidden.hideBox(x0, x1, y0, y1);
    return;
  }
  if (f.dv == 0 && f.duRow == 0) {
    // Unturned: every row samples two texel rows, opaque where both rows' runs are.
    for (int y = p.y0; y < p.y1; ++y) {
      const std::int64_t v = f.v00 + y * f.dvRow;
      const std::int64_t iv = v >> 16;
      if (iv < minV || iv + 1 > maxV) continue;
      const Texture::Span a = texture.opaqueRuns[std::size_t(iv)], b = texture.opaqueRuns[std::size_t(iv + 1)];
      const int lo = std::max({a.lo, b.lo, minU}), hi = std::min({a.hi, b.hi, maxU + 1});
      if (hi - lo < 2) continue;
      const auto [uLo, uHi] = within(lo, hi - 1);
      int from = 0, to = p.x1 - p.x0;
      stepsWithin(f.u00 + p.x0 * f.du, f.du, ru, uLo, uHi, from, to);
      hidden.hide(y, p.x0 + from, p.x0 + to);
    }
    return;
  }
  // Turned: the largest opaque rectangle.
  const int u0 = std::max(o.minU, minU), u1 = std::min(o.maxU, maxU);
  const int v0 = std::max(o.minV, minV), v1 = std::min(o.maxV, maxV);
  if (u1 <= u0 || v1 <= v0) return;
  const auto [uLo, uHi] = within(u0, u1);
  const auto [vLo, vHi] = within(v0, v1);
  const double rdu = f.du ? 1.0 / double(f.du) : 0, rdv = f.dv ? 1.0 / double(f.dv) : 0;
  for (int y = p.y0; y < p.y1; ++y) {
    const std::int64_t u = f.u00 + p.x0 * f.du + y * f.duRow, v = f.v00 + p.x0 * f.dv + y * f.dvRow;
    int from = 0, to = p.x1 - p.x0;
    stepsSurelyWithin(u, f.du, rdu, uLo, uHi, from, to);
    stepsSurelyWithin(v, f.dv, rdv, vLo, vHi, from, to);
    hidden.hide(y, p.x0 + from, p.x0 + to);
  }
}

void SdlCanvas::blitDirect(const Blit& blit, const Placement& p, const Visible& visible) {
  const Texture& texture = *blit.texture;
  const Affine& t = p.t;
  const Color3 tint = blit.tint;
  const std::uint8_t opacity = blit.opacity;
  SDL_Surface& dst = *target_;
  const int x0 = p.x0, x1 = p.x1, y0 = p.y0, y1 = p.y1;
  const float sx0 = p.sx0, sy0 = p.sy0, sx1 = p.sx1, sy1 = p.sy1;
  const int minU = p.texels.minU, maxU = p.texels.maxU, minV = p.texels.minV, maxV = p.texels.maxV;
  const bool plain = p.plain;
  const bool fast = !scalarReference_;
  // Premultiplied: the colour factors carry the opacity too.
  const Modulation mod{tint.r * opacity / 255u, tint.g * opacity / 255u, tint.b * opacity / 255u, opacity};
  const pixel_rows::RowBlend blend(plain, mod);
  auto blendRow = [&](const std::uint32_t* in, std::uint32_t* out, int n) {
    if (fast) {
      blend(in, out, n);
    } else {
      plain ? pixel_rows::blendScalar(in, out, n) : pixel_rows::blendModulatedScalar(in, out, n, mod);
    }
  };
  const std::uint32_t* srcTexels = texture.origin;
  const int texelPitch = texture.pitch;
  constexpr float kOne = 65536.0f;  // 16.16 fixed point along the row
  const std::int32_t du = p.du, dv = p.dv;
  const bool inStep = p.inStep;
  auto rowAt = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst.pixels) + std::ptrdiff_t(y) * dst.pitch);
  };

  if (p.filtered) {
    const bool whole = minU == 0 && minV == 0 && maxU == texture.width - 1 && maxV == texture.height - 1;
    drawFiltered(texture, t, p.texels, whole, x0, x1, y0, y1, visible, plain ? nullptr : &mod, blendRow);
    return;
  }
  if (fast && inStep && p.axisAligned) {
    blitInStep(texture, p, visible, blend);
    return;
  }

  // narrow ignores tiny steps; the reference divides.
  auto reciprocal = [fast](float k) { return !fast || std::fabs(k) < 1e-12f ? 0.0f : 1.0f / k; };
  const float ra = reciprocal(t.a), rb = reciprocal(t.b);
  // Each row's span of pixels [from, to) from x0 and the texel position of
  // its first pixel, worked out a batch of rows ahead of drawing them: the
  // rows do not depend on each other, so their arithmetic overlaps.
  struct RowSpan {
    int from, to;
    std::int32_t u, v;
  };
  constexpr int kRows = 32;
  RowSpan spans[kRows];
  const bool axisAligned = p.axisAligned;
  const RowSpan columns{p.columnsFrom, p.columnsTo, p.columnsU, 0};
  for (int firstRow = y0; firstRow < y1; firstRow += kRows) {
    const int rows = std::min(kRows, y1 - firstRow);
    for (int j = 0; j < rows && axisAligned; ++j) {
      RowSpan& span = spans[j];
      span = columns;
      if (!p.gridRow(firstRow + j, span.v)) span.to = span.from;
    }
    for (int j = 0; j < rows && !axisAligned; ++j) {
      const int y = firstRow + j;
      // The texel position of this row's pixel centre x0, then per pixel.
      const float u0 = t.a * (float(x0) + 0.5f) + t.c * (float(y) + 0.5f) + t.tx;
      const float v0 = t.b * (float(x0) + 0.5f) + t.d * (float(y) + 0.5f) + t.ty;
      RowSpan& span = spans[j];
      span = {0, x1 - x0, 0, 0};
      narrow(u0, t.a, ra, sx0, sx1, span.from, span.to);
      narrow(v0, t.b, rb, sy0, sy1, span.from, span.to);
      if (span.from >= span.to) continue;
      // Not negative inside the span, so adding a half and truncating rounds.
      span.u = std::int32_t((u0 + t.a * float(span.from)) * kOne + 0.5f);
      span.v = std::int32_t((v0 + t.b * float(span.from)) * kOne + 0.5f);
    }
    for (int j = 0; j < rows; ++j) {
      const int y = firstRow + j;
      std::uint32_t* row = rowAt(y);
      const int from = spans[j].from;
      const int to = spans[j].to;
      if (from >= to) continue;
      std::uint32_t* out = row + x0;
      if (inStep) {
        const std::int32_t u = spans[j].u, v = spans[j].v;
        const int iv = std::clamp(v >> 16, minV, maxV);
        const int first = std::clamp(u >> 16, minU, maxU);
        const int count = std::min(to - from, maxU - first + 1);
        const std::uint32_t* in = srcTexels + std::ptrdiff_t(iv) * texelPitch;
        const int shift = x0 + from - first;  // row[c + shift] is the pixel of texel in[c]
        if (plain && texture.opaque) {
          visible.runs(y, x0 + from, x0 + from + count, hidden_bits::kCopyGap, [&](int a, int b) {
            std::memcpy(row + a, in + (a - shift), std::size_t(b - a) * sizeof(std::uint32_t));
          });
          continue;
        }
        if (!fast) {
          blendRow(in + first, out + from, count);
          continue;
        }
        // Zero texels change nothing: only the row's span of others is
        // blended (the row code copies blocks of opaque ones).
        // Zero texels leave pixels as they are, so the span is stretched
        // over those beyond it to whole blocks of eight where the row has
        // them.
        const auto [lo, hi] = Texture::inBlocks(texture.spans[std::size_t(iv)], first, first + count);
        if (lo >= hi) continue;
        visible.runs(y, lo + shift, hi + shift, hidden_bits::kBlendGap, [&](int a, int b) { blendRow(in + (a - shift), row + a, b - a); });
        continue;
      }
      // Texels are gathered a batch at a time and blended as a row. Clamped:
      // rounding at a span's ends must never leave the picture. Positions
      // move in a straight line, so when both ends of the span are inside,
      // every texel between is too and needs no clamping.
      auto inside = [](std::int64_t f, int lo, int hi) {
        return f >= (std::int64_t(lo) << 16) && f < (std::int64_t(hi + 1) << 16);
      };
      const std::int64_t last = to - from - 1;
      const bool unclamped = fast && inside(spans[j].u, minU, maxU) && inside(spans[j].v, minV, maxV) &&
                             inside(spans[j].u + last * du, minU, maxU) && inside(spans[j].v + last * dv, minV, maxV);
      visible.runs(y, x0 + from, x0 + to, hidden_bits::kBlendGap, [&](int a, int b) {
        // The texel position of the run's first pixel.
        std::int32_t u = std::int32_t(spans[j].u + std::int64_t(a - x0 - from) * du);
        std::int32_t v = std::int32_t(spans[j].v + std::int64_t(a - x0 - from) * dv);
        constexpr int kBatch = 64;
        std::uint32_t texels[kBatch];
        for (int x = a - x0; x < b - x0; x += kBatch) {
          const int n = std::min(kBatch, b - x0 - x);
          if (unclamped) {
            pixel_rows::gather(srcTexels, texelPitch, texture.height, u, v, du, dv, n, texels);
            u += n * du, v += n * dv;
          } else {
            for (int i = 0; i < n; ++i, u += du, v += dv) {
              const int iu = std::clamp(u >> 16, minU, maxU), iv = std::clamp(v >> 16, minV, maxV);
              texels[i] = srcTexels[std::ptrdiff_t(iv) * texelPitch + iu];
            }
          }
          blendRow(texels, out + x, n);
        }
      });
    }
  }
}

SdlCanvas::Texture::Span SdlCanvas::Texture::inBlocks(Span s, int lo, int hi) {
  const int from = std::max(lo, s.lo), to = std::min(hi, s.hi);
  if (from >= to) return {lo, lo};
  // Past the span's end, then before its start.
  const int blocks = (to - from + 7) & ~7;
  const int end = std::min(hi, from + blocks);
  return {std::max(lo, end - blocks), end};
}

void SdlCanvas::blitInStep(const Texture& texture, const Placement& p, const Visible& visible,
                           const pixel_rows::RowBlend& blend) {
  if (p.columnsFrom >= p.columnsTo) return;
  // What is the same on every row: texel columns [first, end) land on the
  // pixels from x0 + columnsFrom on, pixel c + shift showing texel c.
  const int minV = p.texels.minV, maxV = p.texels.maxV, maxU = p.texels.maxU;
  const int first = std::clamp(p.columnsU >> 16, p.texels.minU, maxU);
  const int end = first + std::min(p.columnsTo - p.columnsFrom, maxU - first + 1);
  const int shift = p.x0 + p.columnsFrom - first;
  const bool copy = p.plain && texture.opaque;
  const bool whole = first == 0 && end == texture.width;
  const std::uint32_t* const texels = texture.origin;
  const std::ptrdiff_t texelPitch = texture.pitch, pitch = target_->pitch;
  std::uint8_t* const pixels = static_cast<std::uint8_t*>(target_->pixels);
  // Each row's texels and pixels, worked out a batch of rows ahead of
  // drawing them: the rows do not depend on each other, so their arithmetic
  // overlaps, and with nothing hidden the batch is blended in one call.
  // Every row of a batch is worked out in its place, and the rows that
  // show no texel row or only zero texels are left out afterwards, if any
  // (where they show none, the texel row is clamped into the picture, so
  // there is still one to look up): no row waits for the one before it.
  constexpr int kRows = 32;
  pixel_rows::RowSpan spans[kRows];
  int ys[kRows];
  bool shows[kRows];
  int rows[kRows];
  int firstV = 0, stepV = 0;
  const bool rowsInStep = p.rowsInStep(p.y0, p.y1, minV, maxV, firstV, stepV);
  auto draw = [&](auto spanOf) {
    for (int firstRow = p.y0; firstRow < p.y1; firstRow += kRows) {
      const int count = std::min(p.y1 - firstRow, kRows);
      if (rowsInStep) {
        const int v = firstV + stepV * (firstRow - p.y0);
        for (int j = 0; j < count; ++j) shows[j] = true, rows[j] = v + stepV * j;
      } else {
        p.gridRows(firstRow, count, minV, maxV, shows, rows);
      }
      int n = 0;
      std::uint8_t* rowBytes = pixels + firstRow * pitch;
      for (int j = 0; j < count; ++j, rowBytes += pitch) {
        // Zero texels change nothing: only the row's span of others is
        // blended, in whole blocks of eight where it can be.
        const Texture::Span span = spanOf(rows[j]);
        spans[j] = {texels + rows[j] * texelPitch + span.lo,
                    reinterpret_cast<std::uint32_t*>(rowBytes) + (span.lo + shift), span.hi - span.lo};
        shows[j] = shows[j] & (span.lo < span.hi);
        n += shows[j];
      }
      for (int j = 0; j < count; ++j) ys[j] = firstRow + j;
      if (n < count) {
        n = 0;
        for (int j = 0; j < count; ++j)
          if (shows[j]) spans[n] = spans[j], ys[n] = ys[j], ++n;
      }
      if (!copy && !visible.rows) {
        blend.rows(spans, n);
        continue;
      }
      for (int i = 0; i < n; ++i) {
        // Pixel `from` of the row shows texel in[0].
        const pixel_rows::RowSpan& r = spans[i];
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(pixels + ys[i] * pitch);
        const int from = int(r.out - row);
        if (copy) {
          visible.runs(ys[i], from, from + r.n, hidden_bits::kCopyGap, [&](int a, int b) {
            std::memcpy(row + a, r.in + (a - from), std::size_t(b - a) * sizeof(std::uint32_t));
          });
        } else {
          visible.runs(ys[i], from, from + r.n, hidden_bits::kBlendGap,
                       [&](int a, int b) { blend(r.in + (a - from), row + a, b - a); });
        }
      }
    }
  };
  if (copy) {
    draw([first, end](int) { return Texture::Span{first, end}; });
  } else if (whole) {
    const Texture::Span* blocks = texture.blocks.data();
    draw([blocks](int iv) { return blocks[iv]; });
  } else {
    const Texture::Span* rowSpans = texture.spans.data();
    draw([rowSpans, first, end](int iv) { return Texture::inBlocks(rowSpans[iv], first, end); });
  }
}

template <class BlendRow>
void SdlCanvas::drawFiltered(const Texture& texture, const Affine& t, TexelBox texelBox, bool whole, int x0, int x1,
                             int y0, int y1, const Visible& visible, const pixel_rows::Modulation* modulation,
                             const BlendRow& blendRow) {
  const std::uint32_t* texels = texture.origin;
  const int pitch = texture.pitch;
  // Plain copies: lambdas below use them (clang 14 cannot capture bindings).
  const int minU = texelBox.minU, maxU = texelBox.maxU, minV = texelBox.minV, maxV = texelBox.maxV;
  const bool fast = !scalarReference_;
  const FixedSteps steps = fixedSteps(t);
  const std::int64_t u00 = steps.u00, v00 = steps.v00;
  const std::int64_t du = steps.du, dv = steps.dv, duRow = steps.duRow, dvRow = steps.dvRow;
  // 1 / step, for narrowing the spans.
  const float ru = du ? 1.0f / float(du) : 0, rv = dv ? 1.0f / float(dv) : 0;
  auto fixedAt = [](int texel) { return std::int64_t(texel) * 65536; };
  constexpr int kBatch = 256;
  std::uint32_t samples[kBatch + 8];
  // Clear samples blend to nothing: a batch is made whole blocks of eight
  // where the row has the pixels, so it blends without a tail.
  auto blendBatch = [&](std::uint32_t* out, int x, int n) {
    if (const int whole8 = (n + 7) / 8 * 8; x0 + x + whole8 <= target_->w) {
      std::fill(samples + n, samples + whole8, 0u);
      n = whole8;
    }
    blendRow(samples, out + x, n);
  };
  // Not turned, not shrunk across, and the whole image: each row of pixels
  // samples the same two rows of texels, blended down once per texel column
  // of a batch and then across per pixel. The pixels' span along the row is
  // the same on every row.
  if (fast && whole && dv == 0 && duRow == 0 && du != 0 && std::abs(du) <= 65536) {
    int from = 0, to = x1 - x0;
    const std::int64_t u = u00 + x0 * du;
    stepsWithin(u, du, ru, fixedAt(minU - 1), fixedAt(maxU + 1) - 1, from, to);
    std::uint16_t columns[4 * (kBatch + 2)];
    for (int y = y0; y < y1 && from < to; ++y) {
      const std::int64_t v = v00 + y * dvRow;
      if (v < fixedAt(minV - 1) || v > fixedAt(maxV + 1) - 1) continue;
      const std::uint32_t* top = texels + (v >> 16) * pitch;
      const std::uint32_t fy = std::uint32_t(v >> pixel_rows::kWeightShift) & pixel_rows::kWeightMask;
      std::uint32_t* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                           std::ptrdiff_t(y) * target_->pitch) + x0;
      visible.runs(y, x0 + from, x0 + to, hidden_bits::kSampleGap, [&](int runFrom, int runTo) {
        for (int x = runFrom - x0; x < runTo - x0; x += kBatch) {
          const int end = std::min(runTo - x0, x + kBatch);
          const std::int64_t first = u + x * du, last = u + (end - 1) * du;
          const std::int64_t left = std::min(first, last) >> 16;  // the batch's texel columns, and one more
          const int count = int((std::max(first, last) >> 16) - left) + 2;
          pixel_rows::bilinearDown(top + left, top + pitch + left, fy, count, columns);
          pixel_rows::bilinearAcross(columns, std::int32_t(first - left * 65536), std::int32_t(du), end - x, samples);
          blendBatch(out, x, end - x);
        }
      });
    }
    return;
  }
  const std::int64_t uFirst = u00 + x0 * du + y0 * duRow, vFirst = v00 + x0 * dv + y0 * dvRow;
  // Samples of the pixels [a, b) of row y (first pixel at u, v) where some
  // of their texels may lie outside the picture, blended a batch at a time.
  auto clippedRun = [&](int y, std::int64_t u, std::int64_t v, int a, int b) {
    std::uint32_t* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                         std::ptrdiff_t(y) * target_->pitch) + x0;
    for (int x = a; x < b; x += kBatch) {
      const int end = std::min(b, x + kBatch);
      pixel_rows::bilinearRowClipped(texels, pitch, minU, maxU, minV, maxV, u + x * du, v + x * dv, du, dv, end - x,
                                     samples);
      blendBatch(out, x, end - x);
    }
  };
  if (!fast) {
    // The reference searches for each row's ends on its own and checks
    // every texel.
    for (int y = y0; y < y1; ++y) {
      const std::int64_t u = uFirst + (y - y0) * duRow, v = vFirst + (y - y0) * dvRow;
      int from = 0, to = x1 - x0;
      stepsWithin(u, du, ru, fixedAt(minU - 1), fixedAt(maxU + 1) - 1, from, to);
      stepsWithin(v, dv, rv, fixedAt(minV - 1), fixedAt(maxV + 1) - 1, from, to);
      visible.runs(y, x0 + from, x0 + to, hidden_bits::kSampleGap,
                   [&](int a, int b) { clippedRun(y, u, v, a - x0, b - x0); });
    }
    return;
  }
  // Only the pixels that may read a texel that is not zero are sampled:
  // the others sample zero, which blends to nothing. A sample at (u, v)
  // reads columns u >> 16 and one more, rows v >> 16 and one more; the sum
  // of those floors is that of u + v or one less, their difference that of
  // u - v or one more, so along the diagonals the bounds lie two texels
  // out.
  TexelOctagon drawn = TexelOctagon::box(minU, maxU, minV, maxV);
  if (texture.regionsKnown) {
    const TexelOctagon& d = texture.drawn;
    if (d.empty()) return;
    drawn = {std::max(minU, d.minX), std::min(maxU, d.maxX), std::max(minV, d.minY), std::min(maxV, d.maxY),
             d.minS, d.maxS, d.minD, d.maxD};
  }
  // And the pixels whose four texels all lie in the texture's region of
  // one value (within the picture): their weights sum to one, so they
  // sample exactly that value. Bounds the other way round: one texel in
  // along the diagonals.
  const TexelOctagon& f = texture.flat;
  const TexelOctagon flat{std::max(minU, f.minX), std::min(maxU, f.maxX), std::max(minV, f.minY),
                          std::min(maxV, f.maxY), f.minS, f.maxS, f.minD, f.maxD};
  const bool flatToo = texture.regionsKnown && !flat.empty();
  const std::uint32_t flatValue = texture.flatValue;
  // Along the axes `out` texels beyond the octagon, along the diagonals
  // `diagonalOut`.
  struct Axes {
    RowAxis a[4];
  };
  auto axesOf = [&](const TexelOctagon& o, int out, int diagonalOut) {
    return Axes{{{uFirst, duRow, du, fixedAt(o.minX - out), fixedAt(o.maxX + out) - 1},
                 {vFirst, dvRow, dv, fixedAt(o.minY - out), fixedAt(o.maxY + out) - 1},
                 {uFirst + vFirst, duRow + dvRow, du + dv, fixedAt(o.minS - diagonalOut),
                  fixedAt(o.maxS + diagonalOut) - 1},
                 {uFirst - vFirst, duRow - dvRow, du - dv, fixedAt(o.minD - diagonalOut),
                  fixedAt(o.maxD + diagonalOut) - 1}}};
  };
  const Axes reachAxes = axesOf(drawn, 1, 2);
  const OctagonRows reachRows(reachAxes.a, OctagonRows::Grow, x1 - x0);
  const OctagonRows flatRows(axesOf(flat, 0, -1).a, OctagonRows::Shrink, x1 - x0);
  const int rowsFrom = std::max(y0, y0 + reachRows.rowsFrom()), rowsTo = std::min(y1, y0 + reachRows.rowsTo());
  const int flatRowsFrom = y0 + flatRows.rowsFrom(), flatRowsTo = y0 + flatRows.rowsTo();
  // The pixels of each row that reach any texel of the picture, exactly,
  // carried from row to row from the first row drawn: the octagon's float
  // bounds may take in a pixel more, which must not read beyond the
  // border. Not needed for the whole image when those bounds overshoot the
  // exact ones by less than a texel along both axes: the pixels taken in
  // then read only zero texels, of the image or of its border two texels
  // wide, and sample zero.
  static_assert(kBorder >= 2);
  const bool exactReach = !(whole && OctagonRows::overshoot(reachAxes.a[0], y1 - y0) < 65536 &&
                            OctagonRows::overshoot(reachAxes.a[1], y1 - y0) < 65536);
  const std::int64_t uTop = uFirst + (rowsFrom - y0) * duRow, vTop = vFirst + (rowsFrom - y0) * dvRow;
  const RowSteps none(0, 0, 0, 0, 0);  // (setting them up takes divisions)
  RowSteps uReach = exactReach ? RowSteps(uTop, duRow, du, fixedAt(drawn.minX - 1), fixedAt(drawn.maxX + 1) - 1) : none;
  RowSteps vReach = exactReach ? RowSteps(vTop, dvRow, dv, fixedAt(drawn.minY - 1), fixedAt(drawn.maxY + 1) - 1) : none;
  // And those whose four texels are all inside it (only for part of the
  // image).
  RowSteps uInside = whole ? none : RowSteps(uTop, duRow, du, fixedAt(minU), fixedAt(maxU) - 1);
  RowSteps vInside = whole ? none : RowSteps(vTop, dvRow, dv, fixedAt(minV), fixedAt(maxV) - 1);
  const pixel_rows::BilinearBlendRow blendSamples = pixel_rows::bilinearBlendRowFor(modulation != nullptr);
  const Modulation unmodulated{255, 255, 255, 255};
  const Modulation& mod = modulation ? *modulation : unmodulated;
  // Both octagons' bounds a batch of rows ahead.
  constexpr int kRows = 32;
  static_assert(kRows % 4 == 0, "OctagonRows::rows fills whole fours of rows");
  int reachFrom[kRows], reachTo[kRows], flatRowFrom[kRows], flatRowTo[kRows];
  for (int top = rowsFrom; top < rowsTo; top += kRows) {
    const int rows = std::min(kRows, rowsTo - top);
    reachRows.rows(top - y0, rows, reachFrom, reachTo);
    if (flatToo) flatRows.rows(top - y0, rows, flatRowFrom, flatRowTo);
    for (int j = 0; j < rows; ++j) {
      const int y = top + j;
      int from = reachFrom[j], to = reachTo[j];
      if (exactReach) {
        uReach.narrow(from, to);
        vReach.narrow(from, to);
        uReach.nextRow(), vReach.nextRow();
      }
      // Those sampled without checks: all of them when the picture is the
      // whole image, whose clear border the texels outside it come from,
      // else those whose four texels are all inside it...
      int inFrom = from, inTo = to;
      if (!whole) {
        uInside.narrow(inFrom, inTo);
        vInside.narrow(inFrom, inTo);
        uInside.nextRow(), vInside.nextRow();
      }
      if (from >= to) continue;
      if (inFrom >= inTo) inFrom = inTo = to;
      // ... and among those, the ones of one value.
      int flatFrom = inFrom, flatTo = inFrom;
      if (flatToo && y >= flatRowsFrom && y < flatRowsTo)
        flatFrom = std::max(inFrom, flatRowFrom[j]), flatTo = std::min(inTo, flatRowTo[j]);
      // The row's first pixel.
      const std::int64_t u = uTop + (y - rowsFrom) * duRow, v = vTop + (y - rowsFrom) * dvRow;
      std::uint32_t* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                           std::ptrdiff_t(y) * target_->pitch) + x0;
      // Inside, positions and (for more than one pixel) steps fit in 32
      // bits.
      auto inside = [&](int a, int b) {
        const bool one = b - a == 1;
        blendSamples(texels, pitch, std::int32_t(u + a * du), std::int32_t(v + a * dv), one ? 0 : std::int32_t(du),
                     one ? 0 : std::int32_t(dv), b - a, out + a, {flatFrom - a, flatTo - a, flatValue}, mod);
      };
      if (whole) {
        // Every pixel drawn is sampled without checks.
        visible.runs(y, x0 + from, x0 + to, hidden_bits::kSampleGap,
                     [&](int runFrom, int runTo) { inside(runFrom - x0, runTo - x0); });
        continue;
      }
      visible.runs(y, x0 + from, x0 + to, hidden_bits::kSampleGap, [&](int runFrom, int runTo) {
        const int a = runFrom - x0, b = runTo - x0;
        const int inA = std::clamp(inFrom, a, b), inB = std::clamp(inTo, inA, b);
        clippedRun(y, u, v, a, inA);
        if (inA < inB) inside(inA, inB);
        clippedRun(y, u, v, inB, b);
      });
    }
  }
}

void SdlCanvas::fillRect(const Rect& rect, const Affine& toWorld, Color4 color) {
  if (color.a == 0) return;
  finishDrawing();
  const Affine m = view_ * toWorld;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (m.b == 0 && m.c == 0) {
    const Vec2 a = m.apply(rect.origin), b = m.apply(Vec2{rect.maxX(), rect.maxY()});
    const SDL_FRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &r);
    return;
  }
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
  finishDrawing();
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(renderer_, nullptr, scratch_.data(), int(scratch_.size()), nullptr, 0);
}

}  // namespace eng
