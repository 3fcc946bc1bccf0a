// Where a frame's rows are cut into the bands that a few threads draw at
// once, from an estimate of the work on each row.
#pragma once

#include <algorithm>
#include <vector>

namespace eng::band_split {

// Cuts the rows [0, work.size()) into `rounds` rounds of `threads` bands
// each, the bands taken in turn from the first: each round's bands share
// half as much of the estimated work as the round before, so the first
// round is drawn in few large bands and the last bands, which decide when
// the threads finish together, are small. `tops` gets each band's first
// row and, last, the row count; every band has at least one row while
// there are rows enough.
// `total` is the sum of `work`, added up from the first row (a caller that
// makes the rows' work can add it up on the way).
inline void cut(const std::vector<double>& work, double total, int threads, int rounds, std::vector<int>& tops) {
  const int rows = int(work.size());
  const int bands = std::max(1, threads * rounds);
  // Band k of round r ends where this share of the work is done.
  std::vector<double> ends;
  ends.reserve(std::size_t(bands));
  double whole = 0, done = 0;
  for (int r = 0; r < rounds; ++r) whole += double(1 << (rounds - 1 - r));
  for (int r = 0; r < rounds; ++r) {
    const double share = double(1 << (rounds - 1 - r)) / whole / threads * total;
    for (int k = 0; k < threads; ++k) ends.push_back(done += share);
  }
  tops.assign(std::size_t(bands) + 1, rows);
  tops[0] = 0;
  double sum = 0;
  int y = 0;
  for (int b = 1; b < bands; ++b) {
    const double end = ends[std::size_t(b - 1)];
    while (y < rows && sum + work[std::size_t(y)] * 0.5 < end) sum += work[std::size_t(y++)];
    // At least a row per band, and a row left for each band after it.
    const int previous = tops[std::size_t(b - 1)];
    tops[std::size_t(b)] = std::clamp(std::min(std::max(y, previous + 1), rows - (bands - b)), previous, rows);
    while (y < tops[std::size_t(b)]) sum += work[std::size_t(y++)];
  }
}

// The same, adding up the work itself.
inline void cut(const std::vector<double>& work, int threads, int rounds, std::vector<int>& tops) {
  double total = 0;
  for (double w : work) total += w;
  cut(work, total, threads, rounds, tops);
}

}  // namespace eng::band_split
