// The pixels of each row of a picture drawn through a transform that fall
// within bounds along one texel axis, for the canvas's rows of pixels.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace eng {

// Row after row, the steps k with lo <= p + k * d <= hi, where p moves on
// by `rowStep` from one row to the next: the bounds are quotients, worked
// out once by dividing and then carried from row to row with their
// remainders, exactly, in a few additions. Every value and its sums over
// the rows must stay well inside 64 bits (the canvas keeps positions and
// steps within 2^40).
class RowSteps {
 public:
  RowSteps(std::int64_t p, std::int64_t rowStep, std::int64_t d, std::int64_t lo, std::int64_t hi)
      : p_(p), rowStep_(rowStep), lo_(lo), hi_(hi), d_(d) {
    if (d == 0) return;
    if (d < 0) {  // lo <= p + k * d <= hi  is  -hi <= -p + k * -d <= -lo
      p = -p, rowStep = -rowStep, d = -d;
      std::swap(lo, hi);
      lo = -lo, hi = -hi;
    }
    d_ = d;
    // The first step is ceil((lo - p) / d), the first one past them
    // ceil((hi + 1 - p) / d); both numerators move by -rowStep a row.
    first_ = Quotient(lo - p, d);
    end_ = Quotient(hi + 1 - p, d);
    const std::int64_t step = -rowStep;
    stepQuotient_ = step / d - (step % d < 0 ? 1 : 0);  // floor, and the remainder in [0, d)
    stepRemainder_ = step - stepQuotient_ * d;
  }
  // Narrows [from, to) to this row's steps.
  void narrow(int& from, int& to) const {
    if (d_ == 0) {
      if (p_ < lo_ || p_ > hi_) to = from;
      return;
    }
    const std::int64_t a = std::max<std::int64_t>(from, first_.q), b = std::min<std::int64_t>(to, end_.q);
    if (a >= b) {
      to = from;
      return;
    }
    from = int(a), to = int(b);
  }
  void nextRow() {
    if (d_ == 0) {
      p_ += rowStep_;
      return;
    }
    first_.add(stepQuotient_, stepRemainder_, d_);
    end_.add(stepQuotient_, stepRemainder_, d_);
  }

 private:
  // q = ceil(n / d) and r = q * d - n, in [0, d).
  struct Quotient {
    Quotient() = default;
    Quotient(std::int64_t n, std::int64_t d) : q(n / d + (n % d > 0 ? 1 : 0)), r(q * d - n) {}
    // n + sq * d + sr, with sr in [0, d).
    // Without a branch: which way it goes follows the fractions of the
    // row's bounds, which have no pattern to predict.
    void add(std::int64_t sq, std::int64_t sr, std::int64_t d) {
      r -= sr;
      const std::int64_t borrow = r >> 63;  // -1 when r went below 0
      r += d & borrow;
      q += sq - borrow;
    }
    std::int64_t q = 0, r = 0;
  };
  std::int64_t p_, rowStep_, lo_, hi_;
  std::int64_t d_;  // without its sign
  Quotient first_, end_;
  std::int64_t stepQuotient_ = 0, stepRemainder_ = 0;
};

}  // namespace eng
