#include "engine/render/sdl/texel_regions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace eng {

TexelOctagon nonzeroBounds(const std::uint32_t* texels, int pitch, int width, int height) {
  TexelOctagon o{width, -1, height, -1, width + height, -1, width, -height};
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = texels + std::ptrdiff_t(y) * pitch;
    int lo = 0, hi = width - 1;
    while (lo <= hi && row[lo] == 0) ++lo;
    while (hi >= lo && row[hi] == 0) --hi;
    if (lo > hi) continue;
    o.minX = std::min(o.minX, lo), o.maxX = std::max(o.maxX, hi);
    o.minY = std::min(o.minY, y), o.maxY = y;
    o.minS = std::min(o.minS, lo + y), o.maxS = std::max(o.maxS, hi + y);
    o.minD = std::min(o.minD, lo - y), o.maxD = std::max(o.maxD, hi - y);
  }
  return o.maxY < 0 ? TexelOctagon{} : o;
}

FlatRegion flatRegion(const std::uint32_t* texels, int pitch, int width, int height) {
  FlatRegion best;
  if (width <= 0 || height <= 0) return best;
  auto at = [&](int x, int y) { return texels[std::ptrdiff_t(y) * pitch + x]; };
  // The largest rectangle of one value: per column, how many texels of the
  // same value end at this row; a change of value along the row closes
  // every rectangle open on it.
  std::vector<int> heights(std::size_t(width), 0);
  LargestRectangle largest;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = at(x, y);
      int& h = heights[std::size_t(x)];
      h = p == 0 ? 0 : y > 0 && at(x, y - 1) == p ? h + 1 : 1;
    }
    largest.row(y, heights, [&](int x) { return at(x, y) != at(x - 1, y); });
  }
  if (largest.area() == 0) return best;
  best = {largest.box(), at(largest.box().minX, largest.box().maxY)};

  // An octagon about the rectangle's centre: first as far as the value
  // reaches from there along the rows, columns and diagonals, then shrunk
  // evenly until it holds no texel of another value.
  const std::uint32_t c = best.value;
  const int cx = (best.octagon.minX + best.octagon.maxX) / 2, cy = (best.octagon.minY + best.octagon.maxY) / 2;
  // Per direction: the step, and the offset measured along it (x, y, x + y
  // or x - y, signed).
  constexpr int kDirections[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
  double reach[8];
  for (int i = 0; i < 8; ++i) {
    const int dx = kDirections[i][0], dy = kDirections[i][1];
    int n = 0;
    for (int x = cx + dx, y = cy + dy; x >= 0 && x < width && y >= 0 && y < height && at(x, y) == c;
         x += dx, y += dy)
      ++n;
    // Along a diagonal, the texels beside the last one reach one further.
    reach[i] = i < 4 ? n + 0.5 : 2 * n + 1.5;
  }
  auto along = [](int i, int ox, int oy) {
    const int v[8] = {ox, -ox, oy, -oy, ox + oy, -ox - oy, ox - oy, oy - ox};
    return v[i];
  };
  // How far out (as a share of the reach) the texel at offset (ox, oy) lies.
  auto share = [&](int ox, int oy) {
    double s = 0;
    for (int i = 0; i < 8; ++i) s = std::max(s, along(i, ox, oy) / reach[i]);
    return s;
  };
  const int boxMinX = cx - int(reach[1]), boxMaxX = cx + int(reach[0]);
  const int boxMinY = cy - int(reach[3]), boxMaxY = cy + int(reach[2]);
  double k = 1;
  for (int y = boxMinY; y <= boxMaxY; ++y)
    for (int x = boxMinX; x <= boxMaxX; ++x)
      if (at(x, y) != c) k = std::min(k, share(x - cx, y - cy));
  // Offsets strictly below k times the reach.
  int bound[8];
  for (int i = 0; i < 8; ++i) bound[i] = int(std::ceil(k * reach[i])) - 1;
  const TexelOctagon o{cx - bound[1],      cx + bound[0],      cy - bound[3],      cy + bound[2],
                       cx + cy - bound[5], cx + cy + bound[4], cx - cy - bound[7], cx - cy + bound[6]};
  // Checked texel by texel, so rounding can never let in another value.
  long count = 0;
  for (int y = std::max(o.minY, 0); y <= std::min(o.maxY, height - 1); ++y) {
    const int from = std::max({o.minX, o.minS - y, o.minD + y, 0});
    const int to = std::min({o.maxX, o.maxS - y, o.maxD + y, width - 1});
    for (int x = from; x <= to; ++x)
      if (at(x, y) != c) return best;
    count += std::max(0, to - from + 1);
  }
  if (count > largest.area()) best.octagon = o;
  return best;
}

}  // namespace eng
