// The built-in 5 x 7 font for debug panels and labels: printable ASCII,
// lower case drawn as upper case, anything else as '?'.
#pragma once

#include <cstdint>

namespace eng::bitmap_font {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// Horizontal step from one glyph to the next, in glyph pixels.
inline constexpr int kAdvance = 6;

// Seven rows, top row first; bit 4 of a row is its leftmost pixel.
const std::uint8_t* glyph(char c);

// Width of a line of text in glyph pixels.
int lineWidth(const char* text);

}  // namespace eng::bitmap_font
