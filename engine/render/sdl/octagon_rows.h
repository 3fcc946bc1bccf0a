// Per row of a picture drawn through a transform, the pixels whose texel
// positions lie within an octagon of texels, bounded in a few float
// operations per row instead of exactly: for skipping pixels that read
// only clear texels a row's bounds may take in more pixels than the exact
// ones (they are just sampled), and for filling pixels of one value fewer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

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
    // from >= 0, -last >= -(width - 1); from <= width, -last <= 1.
    const float w = float(width);
    lowLeast_ = 0, negHighLeast_ = 1 - w;
    lowMost_ = w, negHighMost_ = 1;
  }
  // How far (16.16) beyond lo or hi along axis `a` the position of a
  // pixel that a `Grow` octagon's bounds take in may lie, at most, on rows
  // [0, rows): the margin, 1/64 of a pixel plus 2^-18 of the line's
  // magnitude, and as much again for the float rounding (at most 2^-22 of
  // the magnitude), a pixel's worth of position being |d| and the
  // magnitude's |lo - p| + |rowStep| * rows (or with hi) over |d|.
  static double overshoot(const RowAxis& a, int rows) {
    if (a.d == 0) return 0;  // whole rows, bounded exactly
    const double far = double(std::max(std::abs(a.lo - a.p), std::abs(a.hi - a.p))) +
                       double(std::abs(a.rowStep)) * rows;
    return double(std::abs(a.d)) * kAbsolute + 2 * kRelative * far + 1;
  }
  // Rows the octagon may hold pixels of: [rowsFrom, rowsTo).
  int rowsFrom() const { return int(std::clamp<std::int64_t>(rowsFrom_, 0, 1 << 30)); }
  int rowsTo() const { return int(std::clamp<std::int64_t>(rowsTo_, 0, 1 << 30)); }

  // Rows j0 to j0 + n - 1: pixels [from[i], to[i]) of row j0 + i (none
  // when from[i] >= to[i]), within [0, width). Four rows at a time, one a
  // lane: `from` and `to` must have room for n rounded up to a multiple of
  // four (the rows past n get bounds too, of no use).
  void rows(int j0, int n, int* from, int* to) const {
#if defined(__SSE2__)
    __m128 jj = _mm_add_ps(_mm_set1_ps(float(j0)), _mm_setr_ps(0, 1, 2, 3));
    for (int i = 0; i < n; i += 4, jj = _mm_add_ps(jj, _mm_set1_ps(4))) {
      __m128 low = _mm_set1_ps(lowLeast_), negHigh = _mm_set1_ps(negHighLeast_);
      for (int a = 0; a < 4; ++a) {
        low = _mm_max_ps(low, _mm_add_ps(_mm_set1_ps(lowA_[a]), _mm_mul_ps(_mm_set1_ps(lowB_[a]), jj)));
        negHigh = _mm_max_ps(negHigh, _mm_add_ps(_mm_set1_ps(highA_[a]), _mm_mul_ps(_mm_set1_ps(highB_[a]), jj)));
      }
      low = _mm_min_ps(low, _mm_set1_ps(lowMost_));
      negHigh = _mm_min_ps(negHigh, _mm_set1_ps(negHighMost_));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(from + i), ceilOf(low));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_sub_epi32(_mm_set1_epi32(1), ceilOf(negHigh)));
    }
#else
    for (int i = 0; i < n; ++i) row(j0 + i, from[i], to[i]);
#endif
  }

 private:
#if defined(__SSE2__)
  // Rounded up: truncated, plus one where that went down (the values lie
  // within [0, width] or [1 - width, 1]).
  static __m128i ceilOf(__m128 m) {
    const __m128i t = _mm_cvttps_epi32(m);
    return _mm_sub_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(m, _mm_cvtepi32_ps(t))));
  }
#else
  void row(int j, int& from, int& to) const {
    const float jf = float(j);
    float low = lowLeast_, negHigh = negHighLeast_;
    for (int i = 0; i < 4; ++i) {
      low = std::max(low, lowA_[i] + lowB_[i] * jf);
      negHigh = std::max(negHigh, highA_[i] + highB_[i] * jf);
    }
    from = ceilOf(std::min(low, lowMost_));
    to = 1 - ceilOf(std::min(negHigh, negHighMost_));
  }
#endif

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
  float lowA_[4], lowB_[4], highA_[4], highB_[4];
  float lowLeast_, negHighLeast_, lowMost_, negHighMost_;
  std::int64_t rowsFrom_ = 0, rowsTo_ = std::int64_t(1) << 40;
};

}  // namespace eng
