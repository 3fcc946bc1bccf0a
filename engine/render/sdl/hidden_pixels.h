// Which pixels of a band of rows are hidden: a bit per pixel, set where a
// picture drawn later writes an opaque result whatever lies below it. The
// canvas goes over a batch of pictures from the last to the first, keeping
// a copy of the bits under each picture's columns before adding the
// picture's own opaque pixels, and then draws each picture only where its
// copy shows the pixels still visible.
//
// Whatever is written to a hidden pixel is overwritten by the picture that
// hides it, so runs of visible pixels may be joined across short hidden
// gaps: one longer row costs less than two short ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace eng {

namespace hidden_bits {

// The least hidden gaps worth skipping (shorter ones are drawn over), by
// what a pixel costs to draw against starting a row again: copied or
// cleared, blended, sampled between texels.
inline constexpr int kCopyGap = 256, kBlendGap = 32, kSampleGap = 8;

// The first column in [x, to) whose bit in `bits` is `set` (or `to`);
// bits[0] holds the columns [base, base + 64).
inline int next(const std::uint64_t* bits, int base, int x, int to, bool set) {
  while (x < to) {
    const int i = x - base;
    std::uint64_t word = bits[i >> 6];
    if (!set) word = ~word;
    word >>= (i & 63);
    if (word) return std::min(to, x + __builtin_ctzll(word));
    x += 64 - (i & 63);
  }
  return to;
}

// Calls draw(from, to) for every run of visible (clear) columns in
// [from, to), runs less than `leastGap` apart joined.
template <class Draw>
void forEachVisibleRun(const std::uint64_t* bits, int base, int from, int to, int leastGap, const Draw& draw) {
  int x = next(bits, base, from, to, false);
  while (x < to) {
    int end = next(bits, base, x, to, true);
    for (;;) {
      const int resume = next(bits, base, end, to, false);
      if (resume >= to || resume - end >= leastGap) break;
      end = next(bits, base, resume, to, true);
    }
    draw(x, end);
    x = next(bits, base, end, to, false);
  }
}

}  // namespace hidden_bits

class HiddenPixels {
 public:
  // Rows [top, bottom) of `width` pixels, all visible.
  void reset(int width, int top, int bottom) {
    words_ = (width + 63) / 64;
    top_ = top;
    bits_.assign(std::size_t(words_) * std::size_t(std::max(0, bottom - top)), 0);
  }
  int words() const { return words_; }
  const std::uint64_t* row(int y) const { return bits_.data() + std::ptrdiff_t(y - top_) * words_; }

  // Hides the columns [from, to) of row y.
  void hide(int y, int from, int to) {
    if (from >= to) return;
    std::uint64_t* r = bits_.data() + std::ptrdiff_t(y - top_) * words_;
    const int first = from >> 6, last = (to - 1) >> 6;
    const std::uint64_t head = ~0ull << (from & 63), tail = ~0ull >> (63 - ((to - 1) & 63));
    if (first == last) {
      r[first] |= head & tail;
      return;
    }
    r[first] |= head;
    std::fill(r + first + 1, r + last, ~0ull);
    r[last] |= tail;
  }

  // Calls draw(from, to) for the visible runs of [from, to) on row y.
  template <class Draw>
  void forEachVisibleRun(int y, int from, int to, int leastGap, const Draw& draw) const {
    hidden_bits::forEachVisibleRun(row(y), 0, from, to, leastGap, draw);
  }

 private:
  int words_ = 0, top_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace eng
