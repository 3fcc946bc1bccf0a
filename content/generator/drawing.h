// What a picture shows: the drawing words of a pictures.txt row (see
// content/README.md), parsed into layers and drawn with librsvg and cairo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/generator/illustrations.h"

namespace contentgen {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Layer {
  std::string kind;               // "icon", "round", "text", "scene", ...
  std::string arg;                // the illustration, scene or words
  double x = 0, y = 0, w = 100, h = 100;  // the layer's box, percent of the picture
  double turn = 0;                // degrees, clockwise
  double alpha = 100;             // percent
  bool flip = false;              // mirrored left to right
  bool tint = false;              // an illustration recoloured in `colour`
  Rgb colour, to;                 // the row's colour unless given
};

struct Drawing {
  int width = 0, height = 0;
  Rgb colour;
  std::vector<Layer> layers;
};

// Parses the drawing words of a row (everything after its colour) into
// `d.layers`; the layers default to the row's colour. False with a reason.
bool parseDrawing(const std::vector<std::string>& words, Drawing& d, std::string& error);

// The illustrations a drawing names, its scenes' included.
std::vector<std::string> illustrationsOf(const Drawing& d);

// Draws the picture, antialiased, as straight (not premultiplied) RGBA rows
// from the top; false with a reason (an unknown illustration or scene).
bool render(const Drawing& d, const Illustrations* set, std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace contentgen
