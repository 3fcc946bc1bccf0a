// The PNG encoder for screen captures: 8-bit RGBA, not interlaced, every row
// unfiltered, the image data in one zlib stream from a whole-buffer deflater
// at its fastest level, in one IDAT chunk. On the game's frames this is
// about twice as fast as zlib at its fastest level with the left-difference
// filter, and smaller too: the long runs of one colour that a frame is made
// of match well as they stand.
//
// The same pixels give the same bytes on every processor (the deflater
// makes no choice by timing or by the processor's features), so the captures
// of two builds can be compared byte for byte.
//
// Safe to call from any thread: each thread keeps its deflater and buffers,
// so encoding another picture of the same size allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace eng::png {

// The PNG file of a width x height picture whose RGBA rows, top row first,
// start `pitch` bytes apart. Empty when the size is not one a PNG holds or
// memory runs out. The bytes belong to this thread's encoder and stay valid
// until its next call.
std::span<const std::uint8_t> encodeRgba(const std::uint8_t* rgba, int width, int height, std::size_t pitch);

}  // namespace eng::png
