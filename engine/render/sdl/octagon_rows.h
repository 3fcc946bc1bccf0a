// Per row of a picture drawn through a transform, the pixels whose texel
// positions lie within an octagon of texels, bounded in a few float
// operations per row instead of exactly: for skipping pixels that read
// only clear texels a row's bounds may take in more pixels than the exact
// ones (they are just sampled), and for filling pixels of one value fewer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {

// Positions p_k = p + k * d (16.16) of the pixels k of a row, where p moves
// on by `rowStep` a row, bounded by lo <= p_k <= hi.
struct RowAxis {
  std::int64_t p, rowStep, d, lo, hi;
};

// Rows j = 0, 1, ... of four axes at once (along the texel columns, rows,
// and both diagonals). Each bound on k is a straight line in j, worked out
// in double when made and evaluated in float per row, pushed out (`Grow`)
// or in (`Shrink`) by a margin far above the float rounding: 1/64 of a
// pixel plus 2^-18 of the line's magnitude.
class OctagonRows {
 public:
  enum Way { Grow, Shrink };
  // `width`: the row's pixels are [0, width).
  OctagonRows(const RowAxis (&axes)[4], Way way, int width) {
    const double out = way == Grow ? 1 : -1;
    for (int i = 0; i < 4; ++i) {
      const RowAxis& a = axes[i];
      if (a.d == 0) {
        // The axis bounds whole rows: the rows j with
        // lo <= p + j * rowStep <= hi, exactly.
        lowA_[i] = -kFar, highA_[i] = -kFar;
        lowB_[i] = highB_[i] = 0;
        rowsWithin(a.p, a.rowStep, a.lo, a.hi);
        continue;
      }
      // k >= (lo - p - j * rowStep) / d, or <= when d < 0; likewise hi.
      const double r = 1.0 / double(a.d);
      double lowA = double(a.lo - a.p) * r, highA = double(a.hi - a.p) * r;
      const double b = -double(a.rowStep) * r;
      if (a.d < 0) std::swap(lowA, highA);
      const double marginB = std::fabs(b) * kRelative;
      // The upper bounds negated, so that every bound is a least value.
      lowA_[i] = float(lowA - out * (kAbsolute + std::fabs(lowA) * kRelative));
      lowB_[i] = float(b - out * marginB);
      highA_[i] = float(-(highA + out * (kAbsolute + std::fabs(highA) * kRelative)));
      highB_[i] = float(-(b + out * marginB));
    }
    const float w = float(width);
    clampLow_[0] = 0, clampLow_[1] = 1 - w;    // from >= 0, -last >= -(width - 1)
    clampHigh_[0] = w, clampHigh_[1] = 1;      // from <= width, -last <= 1
    clampLow_[2] = clampLow_[3] = clampHigh_[2] = clampHigh_[3] = 0;
  }
  // Rows the octagon may hold pixels of: [rowsFrom, rowsTo).
  int rowsFrom() const { return int(std::clamp<std::int64_t>(rowsFrom_, 0, 1 << 30)); }
  int rowsTo() const { return int(std::clamp<std::int64_t>(rowsTo_, 0, 1 << 30)); }

  // Rows j0 to j0 + n - 1: pixels [from[i], to[i]) of row j0 + i (none
  // when from[i] >= to[i]), within [0, width). Rows at a time, as they do
  // not depend on each other: their arithmetic overlaps.
  void rows(int j0, int n, int* from, int* to) const {
    for (int i = 0; i < n; ++i) row(j0 + i, from[i], to[i]);
  }

 private:
  inline __attribute__((always_inline)) void row(int j, int& from, int& to) const {
#if defined(__SSE2__)
    const __m128 jj = _mm_set1_ps(float(j));
    const __m128 lows = _mm_add_ps(_mm_load_ps(lowA_), _mm_mul_ps(_mm_load_ps(lowB_), jj));
    const __m128 highs = _mm_add_ps(_mm_load_ps(highA_), _mm_mul_ps(_mm_load_ps(highB_), jj));
    // The greatest of the lows and of the negated highs, in lanes 0 and 1.
    __m128 m = _mm_max_ps(_mm_unpacklo_ps(lows, highs), _mm_unpackhi_ps(lows, highs));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_min_ps(_mm_max_ps(m, _mm_load_ps(clampLow_)), _mm_load_ps(clampHigh_));
    // Rounded up: truncated, plus one where that went down.
    const __m128i t = _mm_cvttps_epi32(m);
    const __m128i c = _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(m, _mm_cvtepi32_ps(t))));
    from = _mm_cvtsi128_si32(c);
    to = 1 - _mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1));
#else
    const float jf = float(j);
    float low = clampLow_[0], negHigh = clampLow_[1];
    for (int i = 0; i < 4; ++i) {
      low = std::max(low, lowA_[i] + lowB_[i] * jf);
      negHigh = std::max(negHigh, highA_[i] + highB_[i] * jf);
    }
    from = ceilOf(std::min(low, clampHigh_[0]));
    to = 1 - ceilOf(std::min(negHigh, clampHigh_[1]));
#endif
  }

  static constexpr float kFar = 1e9f;
  static constexpr double kAbsolute = 1.0 / 64, kRelative = 1.0 / 262144;
#if !defined(__SSE2__)
  static int ceilOf(float f) {
    const int t = int(f);
    return t + (f > float(t) ? 1 : 0);
  }
#endif
  // Narrows [rowsFrom_, rowsTo_) to the rows j with lo <= p + j * s <= hi.
  void rowsWithin(std::int64_t p, std::int64_t s, std::int64_t lo, std::int64_t hi) {
    if (s == 0) {
      if (p < lo || p > hi) rowsTo_ = rowsFrom_;
      return;
    }
    if (s < 0) p = -p, s = -s, std::swap(lo, hi), lo = -lo, hi = -hi;
    auto ceilDiv = [](std::int64_t n, std::int64_t d) { return n / d + (n % d > 0 ? 1 : 0); };
    auto floorDiv = [](std::int64_t n, std::int64_t d) { return n / d - (n % d < 0 ? 1 : 0); };
    rowsFrom_ = std::max(rowsFrom_, ceilDiv(lo - p, s));
    rowsTo_ = std::min(rowsTo_, floorDiv(hi - p, s) + 1);
  }
  alignas(16) float lowA_[4], lowB_[4], highA_[4], highB_[4];
  alignas(16) float clampLow_[4], clampHigh_[4];
  std::int64_t rowsFrom_ = 0, rowsTo_ = std::int64_t(1) << 40;
};

}  // namespace eng
