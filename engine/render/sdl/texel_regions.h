// Regions of a picture's texels found once when its texture is made, so the
// canvas can tell by geometry which pixels of a row sampled between texels
// read only clear texels (left alone) or only texels of one value (that
// value, with no sampling).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// The texels (x, y) with minX <= x <= maxX, minY <= y <= maxY,
// minS <= x + y <= maxS and minD <= x - y <= maxD: an octagon, or a
// rectangle when the diagonal bounds are loose.
struct TexelOctagon {
  int minX = 0, maxX = -1, minY = 0, maxY = -1, minS = 0, maxS = -1, minD = 0, maxD = -1;
  bool empty() const { return minX > maxX || minY > maxY || minS > maxS || minD > maxD; }
  bool holds(int x, int y) const {
    return x >= minX && x <= maxX && y >= minY && y <= maxY && x + y >= minS && x + y <= maxS && x - y >= minD &&
           x - y <= maxD;
  }
  static TexelOctagon box(int minX, int maxX, int minY, int maxY) {
    return {minX, maxX, minY, maxY, minX + minY, maxX + maxY, minX - maxY, maxX - minY};
  }
};

// The largest rectangle of texels that count (of equal ones, the first
// found), row by row: the caller keeps, per column, how many texels that
// count end at the row, and says where the row breaks (`breaksBefore(x)`:
// no rectangle holds both columns x - 1 and x). A rectangle ends on some
// row, as wide as a run of columns at least its height.
class LargestRectangle {
 public:
  template <class BreaksBefore>
  void row(int y, const std::vector<int>& heights, const BreaksBefore& breaksBefore) {
    const int width = int(heights.size());
    int runFrom = 0;
    auto pop = [&](int x) {
      const int tall = heights[std::size_t(stack_.back())];
      stack_.pop_back();
      const int left = stack_.empty() ? runFrom : stack_.back() + 1;
      if (long(tall) * (x - left) > area_)
        area_ = long(tall) * (x - left), box_ = TexelOctagon::box(left, x - 1, y - tall + 1, y);
    };
    for (int x = 0; x <= width; ++x) {
      if (x == width || (x > 0 && breaksBefore(x))) {
        while (!stack_.empty()) pop(x);
        runFrom = x;
      }
      if (x == width) break;
      while (!stack_.empty() && heights[std::size_t(stack_.back())] >= heights[std::size_t(x)]) pop(x);
      stack_.push_back(x);
    }
    stack_.clear();
  }
  long area() const { return area_; }
  const TexelOctagon& box() const { return box_; }  // empty while area() is 0

 private:
  std::vector<int> stack_;
  long area_ = 0;
  TexelOctagon box_;
};

// The least octagon holding every texel that is not zero (empty when none is).
TexelOctagon nonzeroBounds(const std::uint32_t* texels, int pitch, int width, int height);

// Texels all of one value that is not zero: the larger of the largest
// rectangle of one value and an octagon grown about its centre (round
// shapes fill an octagon far better than a rectangle). Every texel the
// octagon holds is `value`; empty when no texel is not zero.
struct FlatRegion {
  TexelOctagon octagon;
  std::uint32_t value = 0;
};
FlatRegion flatRegion(const std::uint32_t* texels, int pitch, int width, int height);

}  // namespace eng
