// The quick decoder for the PNGs the game ships: 8 bits per channel, RGB or
// RGBA, not interlaced. It reads the chunks itself, inflates the image data
// in one call of a whole-buffer inflater and undoes the row filters straight
// into an RGBA32 surface. Any other PNG, and any damaged one, is left to the
// general decoder (Image::decode falls back to it), so what is accepted and
// what is refused, and why, stays the general decoder's word.
//
// Safe to call from any thread: it keeps its inflater and scratch buffer per
// thread and uses nothing of SDL but surface creation.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Surface;

namespace eng::png {

// A new RGBA32 surface with the picture, or null when the data is not a PNG
// of the kinds above or does not decode cleanly (bad check sums, short or
// extra image data, an unknown critical chunk).
SDL_Surface* decodeRgba(const std::uint8_t* data, std::size_t size);

}  // namespace eng::png
