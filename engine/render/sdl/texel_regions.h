// Regions of a picture's texels found once when its texture is made, so the
// canvas can tell by geometry which pixels of a row sampled between texels
// read only clear texels (left alone) or only texels of one value (that
// value, with no sampling).
#pragma once

#include <cstdint>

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
