// What a node may draw. The renderer backends implement it; nodes describe
// themselves in their own space and the canvas applies the node-to-world
// transform (design space) it is given.
#pragma once

#include <cstdint>

#include "engine/base/geometry.h"

namespace eng {

class Image;

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Draws `source` (a rectangle of the image, in image pixels with the origin
  // at the image's top left) stretched over the node-space rectangle `dest`,
  // transformed by `toWorld`, tinted by `tint` (multiplied) at `opacity`.
  virtual void drawImage(const Image& image, const Rect& source, const Rect& dest,
                         const Affine& toWorld, Color3 tint, std::uint8_t opacity) = 0;

  // A flat rectangle in node space.
  virtual void fillRect(const Rect& rect, const Affine& toWorld, Color4 color) = 0;

  // A line of text in node space with its baseline's left end at `at`, each
  // glyph `height` units high (a plain built-in font: debug panels only).
  virtual void drawText(const char* text, Vec2 at, float height, const Affine& toWorld, Color4 color) = 0;
};

}  // namespace eng
