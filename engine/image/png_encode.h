// The PNG encoder for screen captures: 8-bit RGBA, not interlaced, every row
// unfiltered, the image data in one zlib stream from a whole-buffer deflater
// at its fastest level, in one IDAT chunk. On the game's frames this is
// about twice as fast as zlib at its fastest level with the left-difference
// filter, and smaller too: the long runs of one colour that a frame is made
// of match well as they stand.
//
// The same pixels give the same bytes on every processor (the deflater's
// choices hang on the bytes alone, whichever of its code paths the processor
// runs), so the captures of two builds can be compared byte for byte.
//
// The rows are written straight into the encoder's memory (a frame read
// back from the renderer), so a capture holds one copy of the picture, and
// the encoder keeps that memory and its deflater for the next picture: one
// of the same size touches no fresh memory. Each thread has an encoder of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace eng::png {

// Where to put the RGBA rows of a width x height picture, width * 4 bytes
// each, top row first, to be encoded by the next encodeRows() of this
// thread. Null when the size is not one a PNG holds or memory runs out.
std::uint8_t* rgbaRows(int width, int height);

// The PNG file of the rows rgbaRows() last handed out on this thread, which
// are used up; empty when there are none or memory runs out. The bytes stay
// valid until this thread's next call of either function.
std::span<const std::uint8_t> encodeRows();

}  // namespace eng::png
