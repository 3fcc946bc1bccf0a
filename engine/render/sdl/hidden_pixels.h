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
// [from, to), runs less than `leastGap` apart joined. Where only gaps of a
// word or more are worth skipping, a run goes from word to word, a gap
// being whole words hidden: a run may then take in hidden columns at its
// ends, which the pictures hiding them overwrite.
template <class Draw>
void forEachVisibleRun(const std::uint64_t* bits, int base, int from, int to, int leastGap, const Draw& draw) {
  if (from >= to) return;
  if (leastGap >= 64) {
    const int first = (from - base) >> 6, last = (to - 1 - base) >> 6, leastWords = (leastGap + 63) / 64;
    const std::uint64_t head = ~0ull << ((from - base) & 63), tail = ~0ull >> (63 - ((to - 1 - base) & 63));
    // Word k wholly hidden within [from, to).
    auto hidden = [&](int k) {
      const std::uint64_t within = (k == first ? head : ~0ull) & (k == last ? tail : ~0ull);
      return (bits[k] & within) == within;
    };
    int k = first;
    while (k <= last) {
      while (k <= last && hidden(k)) ++k;
      if (k > last) break;
      const int start = k;
      int end = k + 1;  // one past the run's last word with a visible column
      for (int j = end; j <= last; ++j) {
        if (!hidden(j)) end = j + 1;
        else if (j + 1 - end >= leastWords) break;
      }
      draw(std::max(from, base + start * 64), std::min(to, base + end * 64));
      k = end;
    }
    return;
  }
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
    const int rows = std::max(0, bottom - top);
    bits_.assign(std::size_t(words_) * std::size_t(rows), 0);
    stripes_.assign(std::size_t((rows + kStripeRows - 1) / kStripeRows), 0);
  }
  int words() const { return words_; }
  const std::uint64_t* row(int y) const { return bits_.data() + std::ptrdiff_t(y - top_) * words_; }

  // Hides the columns [from, to) of row y.
  void hide(int y, int from, int to) {
    if (from >= to) return;
    std::uint64_t* r = bits_.data() + std::ptrdiff_t(y - top_) * words_;
    const int first = from >> 6, last = (to - 1) >> 6;
    const std::uint64_t head = ~0ull << (from & 63), tail = ~0ull >> (63 - ((to - 1) & 63));
    stripes_[std::size_t((y - top_) / kStripeRows)] |= stripeWords(from, to);
    if (first == last) {
      r[first] |= head & tail;
      return;
    }
    r[first] |= head;
    std::fill(r + first + 1, r + last, ~0ull);
    r[last] |= tail;
  }

  // Hides the columns [from, to) of the rows [y0, y1): the same masks on
  // every row.
  void hideBox(int from, int to, int y0, int y1) {
    if (from >= to || y0 >= y1) return;
    const int first = from >> 6, last = (to - 1) >> 6;
    const std::uint64_t head = ~0ull << (from & 63), tail = ~0ull >> (63 - ((to - 1) & 63));
    std::uint64_t* r = bits_.data() + std::ptrdiff_t(y0 - top_) * words_;
    if (first == last) {
      for (int y = y0; y < y1; ++y, r += words_) r[first] |= head & tail;
    } else {
      for (int y = y0; y < y1; ++y, r += words_) {
        r[first] |= head;
        for (int k = first + 1; k < last; ++k) r[k] = ~0ull;
        r[last] |= tail;
      }
    }
    const std::uint64_t columns = stripeWords(from, to);
    for (int s = (y0 - top_) / kStripeRows; s <= (y1 - 1 - top_) / kStripeRows; ++s) stripes_[std::size_t(s)] |= columns;
  }

  // False when no pixel of the columns [from, to) of the rows [y0, y1) is
  // hidden (true may still find none: it looks at stripes of rows and
  // whole words of columns).
  bool meets(int from, int to, int y0, int y1) const {
    if (from >= to || y0 >= y1) return false;
    const std::uint64_t columns = stripeWords(from, to);
    std::uint64_t any = 0;
    for (int s = (y0 - top_) / kStripeRows; s <= (y1 - 1 - top_) / kStripeRows; ++s) any |= stripes_[std::size_t(s)];
    return (any & columns) != 0;
  }
  // The same for the stripe of rows holding row y (up to `stripeEnd(y)`)
  // and the columns of `stripeWords`.
  bool meets(int y, std::uint64_t columns) const {
    return (stripes_[std::size_t((y - top_) / kStripeRows)] & columns) != 0;
  }
  int stripeEnd(int y) const { return y + kStripeRows - (y - top_) % kStripeRows; }
  // The columns [from, to) as `meets` looks at them.
  static std::uint64_t stripeWords(int from, int to) {
    const int first = std::min(from >> 6, 63), last = std::min((to - 1) >> 6, 63);
    return (~0ull << first) & (~0ull >> (63 - last));
  }

  // Calls draw(from, to) for the visible runs of [from, to) on row y.
  template <class Draw>
  void forEachVisibleRun(int y, int from, int to, int leastGap, const Draw& draw) const {
    hidden_bits::forEachVisibleRun(row(y), 0, from, to, leastGap, draw);
  }

 private:
  // Per stripe of this many rows, a bit per word of columns (the last bit
  // standing for every word from the 64th on) where any pixel is hidden.
  static constexpr int kStripeRows = 8;
  int words_ = 0, top_ = 0;
  std::vector<std::uint64_t> bits_;
  std::vector<std::uint64_t> stripes_;
};

}  // namespace eng
