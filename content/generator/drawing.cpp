/*
 * Turns the words of a content row into a picture of straight RGBA bytes. parseDrawing comes
 * first: it splits the words into layers and rejects unknown kinds and scenes, which the later
 * table lookups rely on. render then goes through the layers in order, turning percentages into a
 * pixel box and appending SVG markup to one growing document. A text layer interrupts this: the
 * markup so far is painted through librsvg, the words are painted straight with cairo, and a new
 * stretch of markup begins. illustrationsOf runs the same layer code without an illustration set,
 * just to learn which names a drawing uses.
 */
#include "content/generator/drawing.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace contentgen {

namespace {

// The font every word a person reads is drawn in (Debian's fonts-comic-neue,
// which tools/ensure-deps installs).
constexpr const char* kFont = "Comic Neue";

// Writes a number for SVG with two decimals, so a coordinate is exact to a hundredth of a pixel.
// The decimal sign comes from the C locale, and SVG reads a comma as a separator, so this needs a
// locale with a dot.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The buffer holds exactly "#rrggbb" and its end mark. The clamp keeps each channel at two hex
// digits, so a colour outside 0 to 255 still gives a well-formed value.
std::string hexOf(Rgb c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255),
                std::clamp(c.b, 0, 255));
  return buf;
}

// Moves each channel the fraction t of the way from a to b: t = 0 gives a, t = 1 gives b. A
// channel of 200 mixed towards 0 with t = 0.4 becomes 120.
Rgb mix(Rgb a, Rgb b, double t) {
  return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
          int(std::lround(a.b + (b.b - a.b) * t))};
}
Rgb darker(Rgb c, double t = 0.4) { return mix(c, {0, 0, 0}, t); }
// With the default t a channel of 100 goes 45% of the way to 255: 100 + 69.75, rounded to 170.
Rgb lighter(Rgb c, double t = 0.45) { return mix(c, {255, 255, 255}, t); }
// The weights add up to 1000, so the result stays within 0 to 255 like a channel. {200, 70, 110}
// gives 113430 / 1000 = 113. The text code compares it with 110 and 200.
int luminance(Rgb c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// A small deterministic sequence, so scattered things (spots, bubbles,
// specks) fall the same way on every run.
struct Scatter {
  // The state is also the seed: callers start it with a small fixed number, and each draw replaces
  // it. Adding or removing a draw shifts all the positions that come after it.
  std::uint32_t s;
  double next() {
    // Unsigned arithmetic wraps at 32 bits, which is the modulus this kind of generator needs.
    s = s * 1664525u + 1013904223u;
    // Drops the lowest eight bits, which repeat soonest in such a sequence, and scales the other
    // 24 to a value from 0 up to but not including 1.
    return double(s >> 8) / double(1u << 24);
  }
};

// One SVG document in the making. Coordinates are pixels of the picture.
class Svg {
 public:
  // The set may be null: drawing then still runs, but illustrations are only noted by name and add
  // no markup.
  Svg(const Illustrations* set, double w, double h) : set_(set), w_(w), h_(h) {}
  double w() const { return w_; }
  double h() const { return h_; }

  // Appends markup exactly as given, with no escaping, so what arrives here must already be
  // well-formed SVG. Later markup paints over earlier markup.
  void raw(const std::string& s) { body_ += s; }
  // A linear gradient from top to bottom (or left to right), as a fill
  // reference.
  std::string linear(Rgb top, Rgb bottom, double topAlpha = 1, double bottomAlpha = 1, bool across = false) {
    // Each call adds a new definition to defs_, which document() writes ahead of the body. That is
    // why a caller can ask for a gradient in the middle of building a shape, and may use the
    // returned reference for several shapes.
    const std::string id = "g" + std::to_string(ids_++);
    // The gradient's 0 and 1 are fractions of the shape that is filled, SVG's default, so the same
    // definition stretches to whatever size the shape has.
    defs_ += "<linearGradient id=\"" + id + "\" x1=\"0\" y1=\"0\" x2=\"" + (across ? "1" : "0") + "\" y2=\"" +
             (across ? "0" : "1") + "\"><stop offset=\"0\" stop-color=\"" + hexOf(top) + "\" stop-opacity=\"" +
             num(topAlpha) + "\"/><stop offset=\"1\" stop-color=\"" + hexOf(bottom) + "\" stop-opacity=\"" +
             num(bottomAlpha) + "\"/></linearGradient>";
    return "url(#" + id + ")";
  }
  std::string radial(Rgb inner, double innerAlpha, Rgb outer, double outerAlpha) {
    // Takes its number from the same counter as linear() and tint(), so gradient ids do not
    // collide within a document.
    const std::string id = "g" + std::to_string(ids_++);
    defs_ += "<radialGradient id=\"" + id + "\"><stop offset=\"0\" stop-color=\"" + hexOf(inner) +
             "\" stop-opacity=\"" + num(innerAlpha) + "\"/><stop offset=\"1\" stop-color=\"" + hexOf(outer) +
             "\" stop-opacity=\"" + num(outerAlpha) + "\"/></radialGradient>";
    return "url(#" + id + ")";
  }
  // The extra text goes in as further attributes. It must not repeat one written here, because a
  // doubled attribute makes the whole document unreadable as XML. SVG limits rx to half of the
  // side, so an over-large radius gives round ends.
  void rect(double x, double y, double w, double h, const std::string& fill, double rx = 0,
            const std::string& extra = "") {
    raw("<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
        "\" rx=\"" + num(rx) + "\" fill=\"" + fill + "\" " + extra + "/>");
  }
  void ellipse(double cx, double cy, double rx, double ry, const std::string& fill, const std::string& extra = "") {
    raw("<ellipse cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" rx=\"" + num(rx) + "\" ry=\"" + num(ry) +
        "\" fill=\"" + fill + "\" " + extra + "/>");
  }
  void path(const std::string& d, const std::string& fill, const std::string& extra = "") {
    raw("<path d=\"" + d + "\" fill=\"" + fill + "\" " + extra + "/>");
  }
  // An illustration centred at (cx, cy) on a square of `size`, turned and
  // mirrored as asked.
  void icon(const std::string& name, double cx, double cy, double size, double turn = 0, bool flip = false,
            double opacity = 1) {
    // The square form passes its size on as both width and height. The two overloads are told
    // apart by argument count: this one takes four to seven, the other eight or nine.
    icon(name, cx, cy, size, size, turn, flip, opacity);
  }
  // A filter that recolours what it is applied to in `c`, keeping its light
  // and shade.
  std::string tint(Rgb c) {
    // The steps take the colour out, brighten the grey, multiply it with c and cut the result to
    // the picture's own outline, since the flood covers the whole filter area. A grey of 0.5
    // becomes 0.5 * 0.8 + 0.35 = 0.75, so a channel of 200 in c comes out as 150. Black rises to
    // 0.35, so dark lines keep some of the colour. Working in sRGB keeps c as written, where the
    // filter default would be linear light.
    const std::string id = "t" + std::to_string(ids_++);
    defs_ += "<filter id=\"" + id + "\" color-interpolation-filters=\"sRGB\"><feColorMatrix type=\"saturate\" "
             "values=\"0\" result=\"grey\"/><feComponentTransfer in=\"grey\" result=\"bright\"><feFuncR "
             "type=\"linear\" slope=\"0.8\" intercept=\"0.35\"/><feFuncG type=\"linear\" slope=\"0.8\" "
             "intercept=\"0.35\"/><feFuncB type=\"linear\" slope=\"0.8\" intercept=\"0.35\"/>"
             "</feComponentTransfer><feFlood flood-color=\"" + hexOf(c) + "\" result=\"c\"/><feBlend in=\"c\" "
             "in2=\"bright\" mode=\"multiply\" result=\"m\"/><feComposite in=\"m\" in2=\"SourceGraphic\" "
             "operator=\"in\"/></filter>";
    return "url(#" + id + ")";
  }
  void icon(const std::string& name, double cx, double cy, double w, double h, double turn, bool flip,
            double opacity, const std::string& filter = "") {
    // Noted before the checks below, so names_ also lists names that turn out to be absent or that
    // are drawn without a set. Repeats are kept, in drawing order.
    names_.push_back(name);
    if (!set_) return;
    const std::string body = set_->svg(name);
    // An empty body means the set has no such illustration. Drawing goes on, and render() turns
    // the noted name into an error at the end.
    if (body.empty()) {
      missing_.insert(name);
      return;
    }
    // The side of the square the illustrations are drawn on. It becomes the viewBox, so the body's
    // own coordinates are scaled to w by h.
    const std::string n = std::to_string(set_->size());
    // Transforms apply from right to left: the picture is centred on the origin, mirrored, turned,
    // then moved to (cx, cy). With w = h = 100 at (300, 200), flipped and not turned, the corner
    // (0, 0) goes to (-50, -50), then (50, -50), then (350, 150). Any other order would turn or
    // mirror it about the wrong point. "meet" keeps the proportions when w and h differ.
    raw("<g transform=\"translate(" + num(cx) + " " + num(cy) + ") rotate(" + num(turn) + ") scale(" +
        (flip ? "-1" : "1") + " 1) translate(" + num(-w / 2) + " " + num(-h / 2) + ")\" opacity=\"" +
        num(opacity) + "\"" + (filter.empty() ? "" : " filter=\"" + filter + "\"") + "><svg width=\"" + num(w) + "\" height=\"" + num(h) + "\" viewBox=\"0 0 " + n + " " + n +
        "\" preserveAspectRatio=\"xMidYMid meet\" overflow=\"visible\">" + body + "</svg></g>");
  }
  // The viewBox equals the size, so one unit is one pixel. Can be called at any time, as it
  // changes nothing.
  std::string document() const {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w_) + "\" height=\"" + num(h_) +
           "\" viewBox=\"0 0 " + num(w_) + " " + num(h_) + "\"><defs>" + defs_ + "</defs>" + body_ + "</svg>";
  }
  // Looks at the body alone: definitions by themselves paint nothing.
  bool empty() const { return body_.empty(); }
  // Starts a new stretch of markup but keeps names_, missing_ and the id counter. render() reads
  // missing() after the last flush, so those notes must outlive each clear.
  void clear() {
    body_.clear();
    defs_.clear();
  }
  const std::vector<std::string>& names() const { return names_; }
  const std::set<std::string>& missing() const { return missing_; }

 private:
  // Borrowed and possibly null; it has to stay valid as long as this object draws.
  const Illustrations* set_;
  double w_, h_;
  std::string defs_, body_;
  // Shared by gradients and filters, and not set back by clear().
  int ids_ = 0;
  std::vector<std::string> names_;
  // Sorted and without repeats, so the name reported first is the same on every run.
  std::set<std::string> missing_;
};

// The box a layer draws in, in pixels, and its colours.
struct Box {
  double x, y, w, h;
  // c is the layer's main colour; of the kinds here, "gradient" is the one that uses to.
  Rgb c, to;
  double cx() const { return x + w / 2; }
  double cy() const { return y + h / 2; }
  // The shorter side. Line widths and corner radii are mostly taken from it, so a part keeps its
  // look at any size and in a long thin box.
  double m() const { return std::min(w, h); }
  // A point at fractions of the box.
  std::string at(double fx, double fy) const { return num(x + w * fx) + " " + num(y + h * fy); }
};

// The stroke attributes for an outline 40% darker than the fill. A stroke lies half outside its
// shape, so parts that must stay in their box are drawn slightly smaller.
std::string edge(Rgb c, double width) {
  return "stroke=\"" + hexOf(darker(c)) + "\" stroke-width=\"" + num(width) + "\"";
}

// --- drawn shapes and parts -------------------------------------------------------

// The plain shapes keep the shapes of the old flat drawing: a fill in the
// colour with a darker edge; a frame is a band round a nearly clear middle.
void shape(Svg& s, const std::string& kind, const Box& b) {
  // The edge grows with the shape but is at least one pixel. In a 200 by 80 box it is 2 wide and
  // in is 1: the rectangle starts at x + 1 and is 198 wide, so its stroke ends exactly on the box.
  const double border = std::max(1.0, b.m() / 40.0);
  const double in = border / 2;
  const std::string fill = hexOf(b.c);
  if (kind == "rect") {
    s.rect(b.x + in, b.y + in, b.w - border, b.h - border, fill, 0, edge(b.c, border));
  } else if (kind == "round") {
    s.rect(b.x + in, b.y + in, b.w - border, b.h - border, fill, b.m() / 4, edge(b.c, border));
  } else if (kind == "pill") {
    // Half of the shorter side is slightly more than the inset shape allows, and SVG cuts it down
    // to fit, which makes the short ends half circles.
    s.rect(b.x + in, b.y + in, b.w - border, b.h - border, fill, b.m() / 2, edge(b.c, border));
  } else if (kind == "circle") {
    s.ellipse(b.cx(), b.cy(), b.w / 2 - in, b.h / 2 - in, fill, edge(b.c, border));
  } else if (kind == "diamond") {
    s.path("M" + b.at(0.5, 0) + "L" + b.at(1, 0.5) + "L" + b.at(0.5, 1) + "L" + b.at(0, 0.5) + "Z", fill,
           edge(b.c, border));
  } else if (kind == "frame") {
    // The width of the band: an eighth of the shorter side, at least 2 pixels. A shorter side of
    // 80 gives a band of 10.
    const double ring = std::max(2.0, b.m() / 8.0);
    s.rect(b.x + ring, b.y + ring, b.w - 2 * ring, b.h - 2 * ring, fill, 0, "fill-opacity=\"0.16\"");
    // Two closed outlines in one path, the box and the inner opening. The even-odd rule leaves the
    // opening unfilled, so the faint middle drawn before it stays visible.
    s.path("M" + b.at(0, 0) + "H" + num(b.x + b.w) + "V" + num(b.y + b.h) + "H" + num(b.x) + "Z M" +
               num(b.x + ring) + " " + num(b.y + ring) + "V" + num(b.y + b.h - ring) + "H" + num(b.x + b.w - ring) +
               "V" + num(b.y + ring) + "Z",
           fill, "fill-rule=\"evenodd\"");
    s.rect(b.x + in, b.y + in, b.w - border, b.h - border, "none", 0, edge(b.c, border));
    // The inner line is centred half an edge outside the opening, so it lies wholly on the band.
    // With a band of 10 and an edge of 2 it covers 8 to 10 pixels from the box's side.
    s.rect(b.x + ring - in, b.y + ring - in, b.w - 2 * ring + border, b.h - 2 * ring + border, "none", 0,
           edge(b.c, border));
  } else if (kind == "gradient") {
    // Runs from c at the top to to at the bottom.
    s.rect(b.x, b.y, b.w, b.h, s.linear(b.c, b.to));
  } else if (kind == "button") {
    // A round button: a rim, a face lighter at the top, a gloss.
    const double rim = std::max(2.0, b.m() / 16);
    // Three ellipses from back to front: the dark one shows as a rim where the face on top is
    // smaller by rim on each side.
    s.ellipse(b.cx(), b.cy(), b.w / 2, b.h / 2, hexOf(darker(b.c, 0.35)));
    s.ellipse(b.cx(), b.cy(), b.w / 2 - rim, b.h / 2 - rim, s.linear(lighter(b.c, 0.3), b.c));
    s.ellipse(b.cx(), b.y + b.h * 0.3, b.w * 0.3, b.h * 0.14, "#ffffff", "fill-opacity=\"0.35\"");
  } else if (kind == "panel") {
    // A rounded panel with a rim and a lighter face: trays and boards.
    const double rim = std::max(2.0, b.m() / 14);
    // The corner stops growing at 40 pixels, which is reached at a shorter side of 160, so large
    // boards do not get bulging corners.
    const double r = std::min(b.m() / 4, 40.0);
    s.rect(b.x, b.y, b.w, b.h, hexOf(darker(b.c, 0.3)), r);
    // The face's corner is rounder by less, r - rim, so both corners share a centre and the rim is
    // equally wide all round. With a shorter side of 70, r is 17.5 and the rim 5, which gives
    // 12.5. Below 8 pixels the difference would be negative, hence the max.
    s.rect(b.x + rim, b.y + rim, b.w - 2 * rim, b.h - 2 * rim, s.linear(lighter(b.c, 0.25), b.c),
           std::max(0.0, r - rim));
  } else if (kind == "fill") {
    // A bar's fill: the colour with a light stripe along its top.
    s.rect(b.x, b.y, b.w, b.h, hexOf(b.c), b.h / 2);
    // Starts a quarter of the height in from each end, which keeps the stripe clear of the rounded
    // ends.
    s.rect(b.x + b.h / 4, b.y + b.h * 0.15, b.w - b.h / 2, b.h * 0.25, "#ffffff", b.h * 0.12,
           "fill-opacity=\"0.45\"");
  } else if (kind == "glow") {
    // Both stops have the same colour and only the opacity falls to 0, so the rim fades out
    // without a tinge of another colour.
    s.ellipse(b.cx(), b.cy(), b.w / 2, b.h / 2, s.radial(b.c, 0.85, b.c, 0));
  } else if (kind == "beam") {
    // A beam of light from the top, fading downwards.
    s.path("M" + b.at(0.3, 0) + "L" + b.at(0.7, 0) + "L" + b.at(1, 1) + "L" + b.at(0, 1) + "Z",
           s.linear(b.c, b.c, 0.7, 0.05));
  } else if (kind == "ice") {
    // A block of ice: translucent, with a bright edge, glints and cracks.
    const double r = b.m() / 7;
    s.rect(b.x + 2, b.y + 2, b.w - 4, b.h - 4, s.linear(lighter(b.c, 0.3), b.c, 0.5, 0.62), r,
           "stroke=\"#ffffff\" stroke-opacity=\"0.9\" stroke-width=\"" + num(std::max(2.0, b.m() / 30)) + "\"");
    s.path("M" + b.at(0.16, 0.7) + "L" + b.at(0.16, 0.22) + "L" + b.at(0.5, 0.14), "none",
           "stroke=\"#ffffff\" stroke-opacity=\"0.85\" stroke-linecap=\"round\" stroke-width=\"" +
               num(b.m() / 18) + "\"");
    s.path("M" + b.at(0.7, 0.86) + "L" + b.at(0.84, 0.62) + "L" + b.at(0.76, 0.5) + "M" + b.at(0.84, 0.62) + "L" +
               b.at(0.94, 0.66),
           "none", "stroke=\"#ffffff\" stroke-opacity=\"0.7\" stroke-width=\"" + num(b.m() / 60 + 1) + "\"");
  } else if (kind == "spots" || kind == "specks" || kind == "bubbles") {
    // Each of the three kinds has its own seed, so their patterns differ, while one kind falls at
    // the same fractions of its box every time.
    Scatter r{kind == "spots" ? 7u : kind == "specks" ? 11u : 5u};
    const int n = kind == "spots" ? 7 : kind == "specks" ? 12 : 6;
    for (int i = 0; i < n; ++i) {
      // Centres lie between 15% and 85% of the box. The x is drawn before the y, and the size
      // after both; changing that order changes the pattern.
      const double px = b.x + b.w * (0.15 + 0.7 * r.next()), py = b.y + b.h * (0.15 + 0.7 * r.next());
      // Specks get a radius of 5 to 12% of the shorter side, the other two kinds 8 to 16%.
      const double size = b.m() * (kind == "specks" ? 0.05 + 0.07 * r.next() : 0.08 + 0.08 * r.next());
      if (kind == "spots") {
        s.ellipse(px, py, size, size, hexOf(b.c), "fill-opacity=\"0.9\"");
        s.ellipse(px - size * 0.25, py - size * 0.25, size * 0.35, size * 0.35, hexOf(lighter(b.c, 0.4)));
      } else if (kind == "specks") {
        // Each speck takes one more draw, for its angle, and is turned about its own centre;
        // rotate without the centre would swing it round the picture's corner.
        s.ellipse(px, py, size * 1.3, size, hexOf(b.c), "transform=\"rotate(" + num(r.next() * 180) + " " +
                                                             num(px) + " " + num(py) + ")\"");
      } else {
        s.ellipse(px, py, size, size, hexOf(lighter(b.c, 0.5)),
                  "fill-opacity=\"0.35\" stroke=\"#ffffff\" stroke-width=\"" + num(size / 5 + 0.5) + "\"");
        s.ellipse(px - size * 0.35, py - size * 0.35, size * 0.25, size * 0.25, "#ffffff");
      }
    }
  }
}

// Draws ball, pupil and glint in that order, in fixed colours. The pupil sits a little left of the
// middle, so the eye looks left.
void eyeBall(Svg& s, double cx, double cy, double r) {
  s.ellipse(cx, cy, r, r, "#ffffff", "stroke=\"#2a2a3a\" stroke-width=\"" + num(std::max(1.0, r / 5)) + "\"");
  s.ellipse(cx - r * 0.15, cy + r * 0.05, r * 0.55, r * 0.6, "#2a2a3a");
  s.ellipse(cx - r * 0.3, cy - r * 0.2, r * 0.2, r * 0.2, "#ffffff");
}

// A fish facing left. "fishbody" leaves out the eye: the scenes lay their
// own eye and pupil over it, so the pupil can follow a finger; "fishtorso"
// leaves out the tail too, for a fish whose tail is a picture of its own.
void fish(Svg& s, const Box& b, bool withEye, bool withTail = true) {
  // The order matters: tail and fins come first so that the body hides their roots, and the belly,
  // stripes and mouth are laid over the body.
  const std::string dark = hexOf(darker(b.c, 0.3));
  const double sw = std::max(1.5, b.m() / 40);
  // tail, top fin, body, belly, stripes, side fin, mouth
  if (withTail)
    s.path("M" + b.at(0.72, 0.5) + "L" + b.at(0.99, 0.16) + "Q" + b.at(0.93, 0.5) + " " + b.at(0.99, 0.84) + "Z", dark);
  s.path("M" + b.at(0.3, 0.2) + "Q" + b.at(0.45, -0.02) + " " + b.at(0.66, 0.14) + "L" + b.at(0.6, 0.3) + "Z", dark);
  s.path("M" + b.at(0.36, 0.8) + "Q" + b.at(0.46, 0.98) + " " + b.at(0.58, 0.84) + "Z", dark);
  // The body reaches from 4% to 80% of the width, so a tail starting at 72% overlaps it and leaves
  // no gap.
  s.ellipse(b.x + b.w * 0.42, b.cy(), b.w * 0.38, b.h * 0.36, s.linear(lighter(b.c, 0.25), b.c),
            edge(b.c, sw));
  s.ellipse(b.x + b.w * 0.4, b.y + b.h * 0.68, b.w * 0.26, b.h * 0.12, hexOf(lighter(b.c, 0.55)),
            "fill-opacity=\"0.7\"");
  // Two stripes, curved by a control point 6% further right than their ends.
  for (double fx : {0.5, 0.62})
    s.path("M" + b.at(fx, 0.18) + "Q" + b.at(fx + 0.06, 0.5) + " " + b.at(fx, 0.82), "none",
           "stroke=\"" + hexOf(darker(b.c, 0.2)) + "\" stroke-opacity=\"0.6\" stroke-linecap=\"round\" stroke-width=\"" +
               num(b.m() * 0.05) + "\"");
  s.path("M" + b.at(0.46, 0.5) + "Q" + b.at(0.6, 0.44) + " " + b.at(0.56, 0.62) + "Z", dark, "fill-opacity=\"0.7\"");
  s.path("M" + b.at(0.07, 0.56) + "Q" + b.at(0.12, 0.64) + " " + b.at(0.18, 0.6), "none",
         "stroke=\"#7a2230\" stroke-linecap=\"round\" stroke-width=\"" + num(std::max(1.5, b.m() / 28)) + "\"");
  if (withEye) eyeBall(s, b.x + b.w * 0.22, b.y + b.h * 0.4, b.m() * 0.11);
}

// A tail fin on its own (the scenes wag it): two rounded lobes fanning out
// from where it joins the body, at the left.
void tailFin(Svg& s, const Box& b) {
  // Starts and ends at the root (0.02, 0.5), the point about which a wagging tail would look
  // joined. The gradient runs left to right, from the root to the tips.
  s.path("M" + b.at(0.02, 0.5) + "C" + b.at(0.3, 0.35) + " " + b.at(0.55, -0.06) + " " + b.at(0.98, 0.04) + "Q" +
             b.at(0.66, 0.5) + " " + b.at(0.98, 0.96) + "C" + b.at(0.55, 1.06) + " " + b.at(0.3, 0.65) + " " +
             b.at(0.02, 0.5) + "Z",
         s.linear(lighter(b.c, 0.25), darker(b.c, 0.1), 1, 1, true), edge(b.c, std::max(1.5, b.m() / 30)));
  // Three rays from the root. The control point goes half as far from the middle line as the end:
  // for fy = 0.2 it is at 0.35, so the ray leaves the root gently and then spreads.
  for (double fy : {0.2, 0.5, 0.8})
    s.path("M" + b.at(0.12, 0.5) + "Q" + b.at(0.5, 0.5 + (fy - 0.5) * 0.5) + " " + b.at(0.8, fy), "none",
           "stroke=\"" + hexOf(lighter(b.c, 0.45)) + "\" stroke-linecap=\"round\" stroke-width=\"" +
               num(std::max(1.0, b.m() / 25)) + "\"");
}

// An octopus: a round head and curling arms, no eyes (the scene's own eyes
// go over it).
void octopus(Svg& s, const Box& b) {
  const std::string fill = hexOf(b.c), dark = hexOf(darker(b.c, 0.25));
  const double arm = b.w * 0.075;
  for (int i = 0; i < 6; ++i) {
    // Six arms spread evenly and symmetrically: the first at 0.14, the last at 0.14 + 5 * 0.144 =
    // 0.86.
    const double fx = 0.14 + i * 0.144;
    // The left three arms bend to the left and the right three to the right, so the two halves
    // mirror each other.
    const double bend = (i < 3 ? -1 : 1) * 0.08;
    s.path("M" + b.at(fx, 0.5) + "Q" + b.at(fx + bend, 0.78) + " " + b.at(fx - bend * 0.5, 0.9) + "Q" +
               b.at(fx + bend, 0.98) + " " + b.at(fx + bend * 1.6, 0.9),
           "none",
           "stroke=\"" + fill + "\" stroke-linecap=\"round\" stroke-width=\"" + num(arm) + "\"");
  }
  // Drawn after the arms, because they begin at half height and the head must cover their upper
  // ends.
  s.ellipse(b.cx(), b.y + b.h * 0.4, b.w * 0.4, b.h * 0.36, s.linear(lighter(b.c, 0.2), b.c),
            "stroke=\"" + dark + "\" stroke-width=\"" + num(b.m() / 50 + 1) + "\"");
  // The radius is a fraction of the width for both axes, so the spots stay round in a box that is
  // not square.
  for (auto [fx, fy, r] : {std::tuple{0.34, 0.2, 0.035}, {0.62, 0.16, 0.03}, {0.7, 0.3, 0.025}})
    s.ellipse(b.x + b.w * fx, b.y + b.h * fy, b.w * r, b.w * r, dark, "fill-opacity=\"0.5\"");
  for (double fx : {0.26, 0.74})
    s.ellipse(b.x + b.w * fx, b.y + b.h * 0.55, b.w * 0.06, b.h * 0.035, "#ff8fb0", "fill-opacity=\"0.8\"");
  s.path("M" + b.at(0.44, 0.6) + "Q" + b.at(0.5, 0.66) + " " + b.at(0.56, 0.6), "none",
         "stroke=\"#6a1f3a\" stroke-linecap=\"round\" stroke-width=\"" + num(b.m() / 40 + 1) + "\"");
}

// An eye the pupil moves in: a white ball with a dark rim.
void eye(Svg& s, const Box& b) {
  s.ellipse(b.cx(), b.cy(), b.w / 2 - 1, b.h / 2 - 1, s.linear({255, 255, 255}, {225, 232, 240}),
            "stroke=\"#2a2a3a\" stroke-width=\"" + num(std::max(1.5, b.m() / 16)) + "\"");
}

void pupil(Svg& s, const Box& b) {
  // The pupil is in the layer's colour, with a fixed white glint to the upper left.
  s.ellipse(b.cx(), b.cy(), b.w / 2, b.h / 2, hexOf(b.c));
  s.ellipse(b.x + b.w * 0.34, b.y + b.h * 0.32, b.w * 0.16, b.h * 0.16, "#ffffff");
}

void mouth(Svg& s, const Box& b) {
  // The control point at 1.3 lies below the box, but a quadratic curve goes only part of the way:
  // at its middle it is at 0.25 * 0.15 + 0.5 * 1.3 + 0.25 * 0.15 = 0.725 of the height.
  s.path("M" + b.at(0.05, 0.15) + "Q" + b.at(0.5, 0.35) + " " + b.at(0.95, 0.15) + "Q" + b.at(0.5, 1.3) + " " +
             b.at(0.05, 0.15) + "Z",
         hexOf(b.c), "stroke=\"" + hexOf(darker(b.c)) + "\" stroke-width=\"" + num(b.m() / 8 + 0.5) + "\"");
  // The tongue, laid over the filled mouth.
  s.ellipse(b.cx(), b.y + b.h * 0.68, b.w * 0.18, b.h * 0.16, "#ff9aa8");
}

// A face with hair and cheeks; eyes and mouth are the scene's own parts.
void face(Svg& s, const Box& b) {
  // The skin is fixed; the layer's colour is the hair's. The hair goes behind the face first, and
  // a fringe in the same colour comes over the forehead last.
  const Rgb skin{250, 214, 180};
  s.ellipse(b.cx(), b.y + b.h * 0.36, b.w * 0.5, b.h * 0.36, hexOf(b.c));
  s.ellipse(b.cx(), b.y + b.h * 0.55, b.w * 0.36, b.h * 0.4, hexOf(skin), edge(skin, b.m() / 50 + 0.5));
  s.path("M" + b.at(0.14, 0.5) + "Q" + b.at(0.2, 0.1) + " " + b.at(0.5, 0.14) + "Q" + b.at(0.8, 0.1) + " " +
             b.at(0.86, 0.5) + "Q" + b.at(0.72, 0.26) + " " + b.at(0.5, 0.3) + "Q" + b.at(0.28, 0.26) + " " +
             b.at(0.14, 0.5) + "Z",
         hexOf(b.c));
  for (double fx : {0.3, 0.7})
    s.ellipse(b.x + b.w * fx, b.y + b.h * 0.72, b.w * 0.07, b.h * 0.04, "#ff9aa8", "fill-opacity=\"0.8\"");
}

// A mermaid's body: arms and a shell top.
void torso(Svg& s, const Box& b) {
  // The same skin as in face(), so the two match when laid together. The layer's colour goes to
  // the shell top.
  const Rgb skin{250, 214, 180};
  s.path("M" + b.at(0.28, 0.05) + "L" + b.at(0.72, 0.05) + "Q" + b.at(0.8, 0.6) + " " + b.at(0.66, 1) + "L" +
             b.at(0.34, 1) + "Q" + b.at(0.2, 0.6) + " " + b.at(0.28, 0.05) + "Z",
         hexOf(skin), edge(skin, b.m() / 50 + 0.5));
  // Each arm begins on the nearer shoulder, at 0.3 or 0.7, and hangs outwards as one thick
  // round-ended line without an edge.
  for (double fx : {0.12, 0.88})
    s.path("M" + b.at(fx < 0.5 ? 0.3 : 0.7, 0.12) + "Q" + b.at(fx, 0.4) + " " + b.at(fx, 0.7), "none",
           "stroke=\"" + hexOf(skin) + "\" stroke-linecap=\"round\" stroke-width=\"" + num(b.w * 0.12) + "\"");
  for (double fx : {0.4, 0.6})
    s.ellipse(b.x + b.w * fx, b.y + b.h * 0.32, b.w * 0.11, b.h * 0.09, hexOf(b.c), edge(b.c, b.m() / 40 + 0.5));
}

// One piece of a mermaid's tail: a band of scales; the last is the fin.
void tailPiece(Svg& s, const Box& b) {
  s.rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, s.linear(lighter(b.c, 0.25), darker(b.c, 0.1)), b.h * 0.45,
         edge(b.c, std::max(1.0, b.m() / 14)));
  // About one scale for each 0.6 of the height, at least two. A piece 130 by 40 gives 130 / 24 =
  // 5.4, so 5 scales.
  const int n = std::max(2, int(b.w / (b.h * 0.6)));
  for (int i = 0; i < n; ++i) {
    // The middle of the i-th of n equal parts, so the row leaves half a part free at both ends.
    const double cx = b.x + b.w * (i + 0.5) / n;
    s.path("M" + num(cx - b.h * 0.25) + " " + num(b.y + b.h * 0.35) + "Q" + num(cx) + " " + num(b.y + b.h * 0.85) +
               " " + num(cx + b.h * 0.25) + " " + num(b.y + b.h * 0.35),
           "none", "stroke=\"" + hexOf(lighter(b.c, 0.5)) + "\" stroke-width=\"" + num(b.m() / 12 + 0.5) + "\"");
  }
}

void mermaidTail(Svg& s, const Box& b) {
  s.path("M" + b.at(0.2, 0) + "L" + b.at(0.8, 0) + "Q" + b.at(0.8, 0.5) + " " + b.at(0.56, 0.78) + "L" +
             b.at(0.44, 0.78) + "Q" + b.at(0.2, 0.5) + " " + b.at(0.2, 0) + "Z",
         s.linear(lighter(b.c, 0.2), b.c), edge(b.c, b.m() / 40 + 0.5));
  // The fin is painted after the tail and starts at 0.74, above the tail's end at 0.78, so the
  // joint is covered.
  s.path("M" + b.at(0.5, 0.74) + "Q" + b.at(0.1, 0.8) + " " + b.at(0.02, 1) + "Q" + b.at(0.3, 0.92) + " " +
             b.at(0.5, 0.86) + "Q" + b.at(0.7, 0.92) + " " + b.at(0.98, 1) + "Q" + b.at(0.9, 0.8) + " " +
             b.at(0.5, 0.74) + "Z",
         hexOf(darker(b.c, 0.1)), edge(b.c, b.m() / 40 + 0.5));
  for (double fy : {0.15, 0.3, 0.45})
    for (double fx : {0.35, 0.5, 0.65})
      s.path("M" + b.at(fx - 0.07, fy) + "Q" + b.at(fx, fy + 0.06) + " " + b.at(fx + 0.07, fy), "none",
             "stroke=\"" + hexOf(lighter(b.c, 0.5)) + "\" stroke-width=\"" + num(b.m() / 30 + 0.5) + "\"");
}

// Wooden boards: a table, a bench, a deck.
void wood(Svg& s, const Box& b, bool vertical) {
  // One board for every full 60 pixels across the boards, at least two: a height of 300 gives
  // five.
  const int boards = std::max(2, int((vertical ? b.w : b.h) / 60));
  const double r = std::min(b.m() / 10, 30.0);
  // The dark backing shows in the gaps. Each board keeps 3 pixels free on each side, so the seam
  // between two neighbours is 6 wide.
  s.rect(b.x, b.y, b.w, b.h, hexOf(darker(b.c, 0.3)), r);
  for (int i = 0; i < boards; ++i) {
    const double t0 = double(i) / boards, t1 = double(i + 1) / boards;
    // Boards alternate between slightly lighter and slightly darker. The 0.6 softens this: a
    // lightening of 0.15 ends up as about 0.09.
    const Rgb tone = mix(b.c, i % 2 ? lighter(b.c, 0.15) : darker(b.c, 0.08), 0.6);
    const double gap = 3;
    if (vertical) {
      s.rect(b.x + b.w * t0 + gap, b.y + gap, b.w * (t1 - t0) - 2 * gap, b.h - 2 * gap, hexOf(tone), r / 3);
    } else {
      s.rect(b.x + gap, b.y + b.h * t0 + gap, b.w - 2 * gap, b.h * (t1 - t0) - 2 * gap, hexOf(tone), r / 3);
      // grain
      const double gy = b.y + b.h * (t0 + t1) / 2;
      s.path("M" + num(b.x + b.w * 0.08) + " " + num(gy) + "Q" + num(b.x + b.w * 0.3) + " " + num(gy - 6) + " " +
                 num(b.x + b.w * 0.5) + " " + num(gy),
             "none", "stroke=\"" + hexOf(darker(b.c, 0.2)) + "\" stroke-opacity=\"0.5\" stroke-width=\"2\"");
      s.ellipse(b.x + b.w * 0.04, gy, 4, 4, hexOf(darker(b.c, 0.5)));
      s.ellipse(b.x + b.w * 0.96, gy, 4, 4, hexOf(darker(b.c, 0.5)));
    }
  }
}


// Stroke attributes in the very colour given, where edge() darkens it, and with round ends. The
// extra text must not set the line cap again, as it is already here.
std::string strokeOf(Rgb c, double width, const std::string& extra = "") {
  return "stroke=\"" + hexOf(c) + "\" stroke-width=\"" + num(width) + "\" stroke-linecap=\"round\" " + extra;
}

// A board with grain and two nails; along its longer side.
void plank(Svg& s, const Box& b) {
  // A box higher than wide makes a standing board. Grain, nails and shading all follow the longer
  // side: !tall asks linear() for left to right.
  const bool tall = b.h > b.w;
  s.rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, s.linear(lighter(b.c, 0.15), darker(b.c, 0.1), 1, 1, !tall), b.m() / 6,
         edge(b.c, std::max(1.0, b.m() / 12)));
  for (double t : {0.35, 0.65}) {
    if (tall) s.path("M" + b.at(t, 0.12) + "Q" + b.at(t + 0.1, 0.5) + " " + b.at(t, 0.88), "none", strokeOf(darker(b.c, 0.25), 1.2));
    else s.path("M" + b.at(0.12, t) + "Q" + b.at(0.5, t + 0.1) + " " + b.at(0.88, t), "none", strokeOf(darker(b.c, 0.25), 1.2));
  }
  for (double t : {0.12, 0.88}) {
    // Two nails on the centre line, at 12% and 88% of the length.
    const double px = tall ? b.cx() : b.x + b.w * t, py = tall ? b.y + b.h * t : b.cy();
    s.ellipse(px, py, b.m() * 0.1, b.m() * 0.1, "#9aa0a8", "stroke=\"#5a6068\" stroke-width=\"1\"");
  }
}

// A nail, point down.
void nail(Svg& s, const Box& b) {
  s.rect(b.x + b.w * 0.05, b.y + b.h * 0.02, b.w * 0.9, b.h * 0.14, s.linear({220, 224, 230}, {140, 146, 156}), b.h * 0.05,
         "stroke=\"#5a6068\" stroke-width=\"1\"");
  // The shaft starts at 16% of the height, exactly where the head's rectangle ends.
  s.path("M" + b.at(0.38, 0.16) + "L" + b.at(0.62, 0.16) + "L" + b.at(0.6, 0.82) + "L" + b.at(0.5, 0.99) + "L" +
             b.at(0.4, 0.82) + "Z",
         s.linear({170, 176, 186}, {230, 234, 240}, 1, 1, true), "stroke=\"#5a6068\" stroke-width=\"1\"");
}

// A screw head: where a part is fixed.
void screw(Svg& s, const Box& b) {
  s.ellipse(b.cx(), b.cy(), b.w / 2 - 1, b.h / 2 - 1, s.linear({225, 228, 234}, {140, 146, 156}),
            "stroke=\"#4a5058\" stroke-width=\"" + num(b.m() / 16 + 0.5) + "\"");
  s.path("M" + b.at(0.28, 0.28) + "L" + b.at(0.72, 0.72) + "M" + b.at(0.72, 0.28) + "L" + b.at(0.28, 0.72), "none",
         strokeOf({70, 76, 86}, b.m() / 9));
}

// A net: a mesh of crossing cords.
void net(Svg& s, const Box& b) {
  std::string d;
  // The number of meshes across, at least three. A net 200 by 50 gives 200 / 20 = 10, so the cords
  // start 20 pixels apart.
  const int n = std::max(3, int(b.w / (b.h / 2.5)));
  // Each cord runs down at 45 degrees and so moves sideways by the net's height. Starting a full
  // width before the box and ending a full width after it brings in the cords that cross the lower
  // corners.
  for (int i = -n; i <= 2 * n; ++i) {
    const double x0 = b.x + b.w * i / n;
    d += "M" + num(x0) + " " + num(b.y) + "l" + num(b.h) + " " + num(b.h);
    d += "M" + num(x0) + " " + num(b.y) + "l" + num(-b.h) + " " + num(b.h);
  }
  // Cuts the overrunning cords to the rounded box. The rim is drawn afterwards without the clip,
  // so it covers their cut ends.
  s.raw("<clipPath id=\"net" + num(b.x) + "\"><rect x=\"" + num(b.x) + "\" y=\"" + num(b.y) + "\" width=\"" + num(b.w) +
        "\" height=\"" + num(b.h) + "\" rx=\"" + num(b.h / 4) + "\"/></clipPath>");
  s.path(d, "none", strokeOf(b.c, std::max(1.5, b.h / 16), "clip-path=\"url(#net" + num(b.x) + ")\""));
  s.rect(b.x + 1, b.y + 1, b.w - 2, b.h - 2, "none", b.h / 4, strokeOf(darker(b.c, 0.2), std::max(2.0, b.h / 12)));
}

// A cage: bars between a top and a bottom rail.
void cage(Svg& s, const Box& b) {
  const Rgb metal = b.c;
  const double bar = std::max(3.0, b.w / 40);
  // Eight bars, from 6% to 94% of the width; subtracting half a bar centres each on its place. The
  // rails come afterwards and cover the bars' ends.
  for (int i = 0; i <= 7; ++i)
    s.rect(b.x + b.w * (0.06 + 0.88 * i / 7) - bar / 2, b.y + b.h * 0.08, bar, b.h * 0.84,
           s.linear(lighter(metal, 0.3), darker(metal, 0.2), 1, 1, true));
  for (double t : {0.0, 0.9})
    s.rect(b.x, b.y + b.h * t, b.w, b.h * 0.1, s.linear(lighter(metal, 0.2), darker(metal, 0.3)), b.h * 0.04,
           edge(metal, 1.5));
}

// A boat's hull with a cabin and portholes; "shipwreck" has holes and
// patches to mend.
void hull(Svg& s, const Box& b, bool broken) {
  // The cabin goes first because it reaches to 44% of the height, and the hull, starting at 42%,
  // must hide its foot.
  s.rect(b.x + b.w * 0.3, b.y + b.h * 0.08, b.w * 0.36, b.h * 0.36, hexOf(lighter(b.c, 0.55)), b.h * 0.04,
         edge(b.c, 2));
  for (double fx : {0.37, 0.48, 0.59})
    s.rect(b.x + b.w * fx - b.w * 0.03, b.y + b.h * 0.16, b.w * 0.06, b.h * 0.12, "#8fd3ff", 3, edge({80, 80, 90}, 1.5));
  s.path("M" + b.at(0.01, 0.42) + "L" + b.at(0.99, 0.42) + "L" + b.at(0.84, 0.96) + "Q" + b.at(0.5, 1.0) + " " +
             b.at(0.16, 0.96) + "Z",
         s.linear(lighter(b.c, 0.15), darker(b.c, 0.2)), edge(b.c, std::max(2.0, b.m() / 60)));
  s.rect(b.x + b.w * 0.02, b.y + b.h * 0.42, b.w * 0.96, b.h * 0.07, hexOf(darker(b.c, 0.35)));
  // The same four round holes serve both boats: pale glass in the whole one, dark in the broken
  // one.
  for (double fx : {0.22, 0.42, 0.62, 0.8})
    s.ellipse(b.x + b.w * fx, b.y + b.h * 0.64, b.h * 0.06, b.h * 0.06, broken ? "#3a2a20" : "#cfefff",
              edge({90, 90, 100}, 2));
  // Small jagged holes, given by their starting corner; the relative steps scale with the boat.
  if (broken)
    for (auto [fx, fy] : {std::pair{0.3, 0.8}, {0.55, 0.74}, {0.72, 0.84}, {0.12, 0.56}})
      s.path("M" + b.at(fx, fy) + "l" + num(b.w * 0.04) + " " + num(-b.h * 0.05) + "l" + num(b.w * 0.03) + " " +
                 num(b.h * 0.07) + "l" + num(-b.w * 0.05) + " " + num(b.h * 0.05) + "Z",
             "#2a1a10");
}

// Water along the top of the screen: rows of waves.
void waves(Svg& s, const Box& b) {
  // A paler band behind the wave line, down to 55% of the height, fills the spaces between the
  // waves.
  s.rect(b.x, b.y, b.w, b.h * 0.55, hexOf(b.c), 0, "fill-opacity=\"0.8\"");
  std::string d = "M" + num(b.x) + " " + num(b.y + b.h * 0.5);
  // About one wave for every 50 pixels, at least four: a width of 960 gives 19, each a little over
  // 50 wide.
  const int n = std::max(4, int(b.w / 50));
  // Each relative curve ends level with its start, so the next follows on. It sags by half of its
  // control point's 0.45, which puts the lowest point at 72.5% of the height.
  for (int i = 0; i < n; ++i)
    d += "q" + num(b.w / n / 2) + " " + num(b.h * 0.45) + " " + num(b.w / n) + " 0";
  d += "V" + num(b.y) + "H" + num(b.x) + "Z";
  s.path(d, hexOf(b.c));
  s.path(d, "none", strokeOf({255, 255, 255}, std::max(2.0, b.h / 10), "stroke-opacity=\"0.8\""));
}

// A triangle pointing right: play, next.
void triangle(Svg& s, const Box& b) {
  // A stroke in the fill's own colour with round joins is what rounds the corners.
  s.path("M" + b.at(0.1, 0.05) + "L" + b.at(0.95, 0.5) + "L" + b.at(0.1, 0.95) + "Z", hexOf(b.c),
         "stroke=\"" + hexOf(b.c) + "\" stroke-linejoin=\"round\" stroke-width=\"" + num(b.m() / 8) + "\"");
}

// A cross: close, no.
void cross(Svg& s, const Box& b) {
  s.path("M" + b.at(0.1, 0.1) + "L" + b.at(0.9, 0.9) + "M" + b.at(0.9, 0.1) + "L" + b.at(0.1, 0.9), "none",
         strokeOf(b.c, b.m() / 5));
}

void necklace(Svg& s, const Box& b) {
  for (int i = 0; i <= 10; ++i) {
    // Eleven beads along half a sine wave: the ends hang at 20% of the height, the middle one (t =
    // 0.5) at 20% + 50% = 70%. The pendant is drawn last, over the middle bead.
    const double t = i / 10.0;
    const double px = b.x + b.w * (0.06 + 0.88 * t), py = b.y + b.h * (0.2 + 0.5 * std::sin(t * 3.14159));
    s.ellipse(px, py, b.h * 0.12, b.h * 0.12, hexOf(b.c), edge(b.c, 1));
  }
  s.ellipse(b.cx(), b.y + b.h * 0.78, b.h * 0.2, b.h * 0.2, "#fff8f0", edge({200, 190, 180}, 1));
}

void lashes(Svg& s, const Box& b) {
  // Two lids, centred at a quarter and three quarters of the width, the same places irises() uses,
  // so both parts fit over each other in one box.
  for (double cx : {0.25, 0.75}) {
    s.path("M" + b.at(cx - 0.2, 0.8) + "Q" + b.at(cx, 0.2) + " " + b.at(cx + 0.2, 0.8), "none", strokeOf(b.c, b.h * 0.18));
    // The sign of t makes the hairs lean away from the lid's middle, more strongly the further out
    // they stand.
    for (double t : {-0.14, -0.05, 0.05, 0.14})
      s.path("M" + b.at(cx + t, 0.5) + "l" + num(t * b.w * 0.3) + " " + num(-b.h * 0.4), "none", strokeOf(b.c, b.h * 0.1));
  }
}

void irises(Svg& s, const Box& b) {
  for (double cx : {0.25, 0.75}) {
    // Limited by both sides, so the circles neither meet in the middle nor leave a flat box. In
    // 100 by 40 this is min(20, 18.4) = 18.4.
    const double r = std::min(b.w * 0.2, b.h * 0.46);
    s.ellipse(b.x + b.w * cx, b.cy(), r, r, hexOf(b.c), edge(b.c, 1.5));
    s.ellipse(b.x + b.w * cx, b.cy(), r * 0.5, r * 0.5, "#1a1a2a");
    s.ellipse(b.x + b.w * cx - r * 0.35, b.cy() - r * 0.35, r * 0.25, r * 0.25, "#ffffff");
  }
}

void lips(Svg& s, const Box& b) {
  s.path("M" + b.at(0.02, 0.5) + "Q" + b.at(0.25, -0.1) + " " + b.at(0.5, 0.25) + "Q" + b.at(0.75, -0.1) + " " +
             b.at(0.98, 0.5) + "Q" + b.at(0.5, 1.2) + " " + b.at(0.02, 0.5) + "Z",
         hexOf(b.c), edge(b.c, 1));
  // The line between the lips, dipping slightly in the middle.
  s.path("M" + b.at(0.1, 0.5) + "Q" + b.at(0.5, 0.62) + " " + b.at(0.9, 0.5), "none", strokeOf(darker(b.c), 1));
}

// A round face in the colour, with cheeks.
void head(Svg& s, const Box& b) {
  // head(), eyes() and smile() place things by fractions of a whole face, so layers given the same
  // box line up.
  s.ellipse(b.cx(), b.cy(), b.w / 2 - 1, b.h / 2 - 1, s.linear(lighter(b.c, 0.2), b.c), edge(b.c, b.m() / 50 + 1));
  for (double fx : {0.22, 0.78})
    s.ellipse(b.x + b.w * fx, b.y + b.h * 0.66, b.w * 0.09, b.h * 0.055, "#ff8fa8", "fill-opacity=\"0.75\"");
}

// Two friendly eyes and a smile.
void eyes(Svg& s, const Box& b) {
  // Draws the eyes alone; the mouth is the separate part below, so a face can be shown without it.
  for (double fx : {0.3, 0.7}) eyeBall(s, b.x + b.w * fx, b.y + b.h * 0.42, b.m() * 0.13);
}

void smile(Svg& s, const Box& b) {
  s.path("M" + b.at(0.36, 0.66) + "Q" + b.at(0.5, 0.8) + " " + b.at(0.64, 0.66), "none",
         strokeOf({150, 40, 60}, std::max(1.5, b.m() / 22)));
}

// Long hair, seen from the front (the face goes over it).
void hair(Svg& s, const Box& b) {
  s.path("M" + b.at(0.5, 0.02) + "Q" + b.at(0.02, 0.02) + " " + b.at(0.06, 0.55) + "Q" + b.at(0.06, 0.9) + " " +
             b.at(0.2, 0.98) + "L" + b.at(0.8, 0.98) + "Q" + b.at(0.94, 0.9) + " " + b.at(0.94, 0.55) + "Q" +
             b.at(0.98, 0.02) + " " + b.at(0.5, 0.02) + "Z",
         s.linear(lighter(b.c, 0.15), darker(b.c, 0.15)), edge(b.c, b.m() / 50 + 1));
  // One strand line on each side, bowed outwards by 6% of the width.
  for (double fx : {0.2, 0.8})
    s.path("M" + b.at(fx, 0.3) + "Q" + b.at(fx + (fx < 0.5 ? -0.06 : 0.06), 0.6) + " " + b.at(fx, 0.9), "none",
           strokeOf(darker(b.c, 0.25), b.m() / 60 + 1));
}

// A glass jug with a handle and a spout; the water level inside is its own
// picture.
void jug(Svg& s, const Box& b) {
  // The handle is drawn before the glass, whose edge then covers the places where it joins.
  s.path("M" + b.at(0.86, 0.3) + "Q" + b.at(1.0, 0.3) + " " + b.at(0.98, 0.5) + "Q" + b.at(0.96, 0.7) + " " +
             b.at(0.84, 0.72),
         "none", strokeOf({150, 190, 220}, b.w * 0.08));
  // The glass is filled at 35% opacity, so a water layer painted before it shows through.
  s.path("M" + b.at(0.08, 0.06) + "L" + b.at(0.84, 0.06) + "L" + b.at(0.86, 0.96) + "Q" + b.at(0.5, 1.0) + " " +
             b.at(0.12, 0.96) + "L" + b.at(0.12, 0.2) + "L" + b.at(0.0, 0.1) + "Z",
         hexOf(b.c), "fill-opacity=\"0.35\" stroke=\"#ffffff\" stroke-width=\"" + num(b.m() / 25 + 1) + "\"");
  s.path("M" + b.at(0.24, 0.2) + "L" + b.at(0.24, 0.8), "none", strokeOf({255, 255, 255}, b.w * 0.06, "stroke-opacity=\"0.7\""));
}

// Water: a blue body with a wavy light top.
void water(Svg& s, const Box& b) {
  // T continues with the mirrored control point, turning the first crest into a trough. The
  // surface lies at 10% of the height, rises to 5% on the left half and sinks to 15% on the right.
  s.path("M" + b.at(0, 0.1) + "Q" + b.at(0.25, 0.0) + " " + b.at(0.5, 0.1) + "T" + b.at(1, 0.1) + "V" +
             num(b.y + b.h) + "H" + num(b.x) + "Z",
         s.linear(lighter(b.c, 0.3), b.c, 0.9, 0.95));
}

// A seahorse facing left.
void seahorse(Svg& s, const Box& b) {
  const std::string fill = s.linear(lighter(b.c, 0.2), darker(b.c, 0.1));
  // One closed outline, beginning at the top of the head, going down the back to the curled tail
  // and returning along the belly to the snout.
  s.path("M" + b.at(0.55, 0.05) + "Q" + b.at(0.95, 0.1) + " " + b.at(0.8, 0.35) + "Q" + b.at(0.95, 0.55) + " " +
             b.at(0.7, 0.72) + "Q" + b.at(0.55, 0.85) + " " + b.at(0.7, 0.92) + "Q" + b.at(0.9, 0.95) + " " +
             b.at(0.75, 1.0) + "Q" + b.at(0.35, 0.98) + " " + b.at(0.45, 0.78) + "Q" + b.at(0.55, 0.6) + " " +
             b.at(0.4, 0.42) + "Q" + b.at(0.3, 0.3) + " " + b.at(0.0, 0.26) + "L" + b.at(0.02, 0.18) + "Q" +
             b.at(0.3, 0.16) + " " + b.at(0.4, 0.12) + "Q" + b.at(0.45, 0.04) + " " + b.at(0.55, 0.05) + "Z",
         fill, edge(b.c, b.m() / 30 + 1));
  s.path("M" + b.at(0.78, 0.38) + "Q" + b.at(1.0, 0.45) + " " + b.at(0.86, 0.6), hexOf(darker(b.c, 0.2)));
  eyeBall(s, b.x + b.w * 0.55, b.y + b.h * 0.15, b.w * 0.1);
}

// A paintbrush standing up: handle, ferrule and a tip in the colour.
void brush(Svg& s, const Box& b) {
  // Handle, ferrule and tip overlap slightly from the bottom up. Only the tip takes the layer's
  // colour.
  s.rect(b.x + b.w * 0.36, b.y + b.h * 0.4, b.w * 0.28, b.h * 0.58, s.linear({190, 130, 70}, {140, 90, 50}, 1, 1, true),
         b.w * 0.12, edge({160, 110, 60}, 1));
  s.rect(b.x + b.w * 0.3, b.y + b.h * 0.3, b.w * 0.4, b.h * 0.12, s.linear({230, 232, 236}, {150, 155, 165}, 1, 1, true),
         2, edge({150, 150, 160}, 1));
  s.path("M" + b.at(0.3, 0.31) + "Q" + b.at(0.25, 0.1) + " " + b.at(0.5, 0.01) + "Q" + b.at(0.75, 0.1) + " " +
             b.at(0.7, 0.31) + "Z",
         hexOf(b.c), edge(b.c, 1));
}

// A splash of paint in the colour.
void blob(Svg& s, const Box& b) {
  std::string d = "M";
  // Sixteen points, 22.5 degrees apart, alternate between 46% and 36% of the box from the centre,
  // which makes eight blunt spikes. One L after the first point is enough: further pairs in path
  // data count as lines too.
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159 / 8, r = (i % 2 ? 0.36 : 0.46);
    d += num(b.cx() + std::cos(a) * b.w * r) + " " + num(b.cy() + std::sin(a) * b.h * r) + (i == 0 ? "L" : " ");
  }
  s.path(d + "Z", hexOf(b.c), "stroke=\"" + hexOf(darker(b.c)) + "\" stroke-linejoin=\"round\" stroke-width=\"" +
                                  num(b.m() / 20 + 1) + "\"");
  s.ellipse(b.cx() - b.w * 0.12, b.cy() - b.h * 0.12, b.w * 0.1, b.h * 0.08, "#ffffff", "fill-opacity=\"0.6\"");
}

// A bowl seen a little from above: its rim, then its round body.
void bowl(Svg& s, const Box& b) {
  s.path("M" + b.at(0.01, 0.36) + "Q" + b.at(0.05, 1.0) + " " + b.at(0.5, 0.99) + "Q" + b.at(0.95, 1.0) + " " +
             b.at(0.99, 0.36) + "Z",
         s.linear(lighter(b.c, 0.2), darker(b.c, 0.2)), edge(b.c, b.m() / 30 + 1));
  // The dark ellipse lies over the body's flat top edge and reads as the opening.
  s.ellipse(b.cx(), b.y + b.h * 0.36, b.w * 0.49, b.h * 0.18, hexOf(darker(b.c, 0.25)), edge(b.c, b.m() / 30 + 1));
  s.path("M" + b.at(0.14, 0.6) + "Q" + b.at(0.2, 0.82) + " " + b.at(0.36, 0.88), "none",
         strokeOf({255, 255, 255}, b.m() / 14, "stroke-opacity=\"0.6\""));
}

// A fin that stands up out of the water.
void fin(Svg& s, const Box& b) {
  s.path("M" + b.at(0.05, 0.98) + "Q" + b.at(0.3, 0.3) + " " + b.at(0.75, 0.02) + "Q" + b.at(0.7, 0.5) + " " +
             b.at(0.95, 0.98) + "Z",
         s.linear(lighter(b.c, 0.2), darker(b.c, 0.1)), edge(b.c, b.m() / 25 + 1));
}

// The first part of the kinds table; parts() copies these entries into its own. hull() takes a
// third argument, so its two forms need lambdas.
const std::map<std::string, std::function<void(Svg&, const Box&)>>& moreParts() {
  static const std::map<std::string, std::function<void(Svg&, const Box&)>> table = {
      {"plank", plank},       {"nail", nail},         {"screw", screw},
      {"net", net},           {"cage", cage},         {"hull", [](Svg& s, const Box& b) { hull(s, b, false); }},
      {"wreck", [](Svg& s, const Box& b) { hull(s, b, true); }},
      {"waves", waves},       {"triangle", triangle}, {"cross", cross},
      {"necklace", necklace}, {"lashes", lashes},     {"irises", irises},
      {"lips", lips},         {"head", head},         {"eyes", eyes},
      {"smile", smile},       {"hair", hair},         {"jug", jug},
      {"water", water},       {"seahorse", seahorse}, {"brush", brush},
      {"blob", blob},         {"fin", fin},           {"bowl", bowl},
  };
  return table;
}

void seaweed(Svg& s, double x, double bottom, double height, double width, Rgb c) {
  // A blade of two curves, up to the tip and back. It bulges far to the left, so the plant sways
  // instead of standing as a spike. bottom is the foot's y, and height is measured upwards from
  // it.
  s.path("M" + num(x - width / 2) + " " + num(bottom) + "Q" + num(x - width * 1.5) + " " + num(bottom - height * 0.5) +
             " " + num(x + width * 0.2) + " " + num(bottom - height) + "Q" + num(x + width * 0.3) + " " +
             num(bottom - height * 0.5) + " " + num(x + width / 2) + " " + num(bottom) + "Z",
         hexOf(c), edge(c, 1.5));
}

// --- background scenes -----------------------------------------------------------

// Under the sea: water darkening downwards, light rays from the surface,
// sand, rocks, seaweed, coral and bubbles. The row's colour is the water's.
void sea(Svg& s, const Box& b, bool sand = true) {
  const double W = b.w, H = b.h, k = std::min(W / 960, H / 640) * 2 > 1 ? std::min(W / 960, H / 640) : 0.5;
  // Uses the size of the box but paints from the picture's corner (0, 0), so the scene suits a
  // layer that covers the whole picture.
  s.rect(0, 0, W, H, s.linear(lighter(b.c, 0.35), darker(b.c, 0.35)));
  for (double fx : {0.12, 0.38, 0.62, 0.86})
    s.path("M" + num(W * fx) + " 0L" + num(W * (fx + 0.08)) + " 0L" + num(W * (fx + 0.2)) + " " + num(H * 0.8) + "L" +
               num(W * (fx + 0.02)) + " " + num(H * 0.8) + "Z",
           s.linear({255, 255, 255}, {255, 255, 255}, 0.22, 0));
  // A fixed seed: the 14 bubbles fall the same way each time, all in the upper 70%.
  Scatter r{3};
  for (int i = 0; i < 14; ++i) {
    const double px = W * r.next(), py = H * 0.7 * r.next(), size = H * (0.008 + 0.015 * r.next());
    s.ellipse(px, py, size, size, "#ffffff", "fill-opacity=\"0.25\" stroke=\"#ffffff\" stroke-opacity=\"0.6\"");
  }
  // The open-water form ends here, before the sand, plants and illustrations.
  if (!sand) return;
  const Rgb sandColour{236, 208, 150};
  s.path("M0 " + num(H * 0.84) + "Q" + num(W * 0.25) + " " + num(H * 0.78) + " " + num(W * 0.5) + " " + num(H * 0.83) +
             "T" + num(W) + " " + num(H * 0.82) + "V" + num(H) + "H0Z",
         s.linear(sandColour, darker(sandColour, 0.12)));
  // The added 0.7 moves the last two plants to the right side, leaving the middle free: i = 2
  // stands at 0.18 of the width, i = 3 at 0.95. The i % 3 varies the heights.
  for (int i = 0; i < 5; ++i)
    seaweed(s, W * (0.04 + 0.07 * i + (i > 2 ? 0.7 : 0)), H * 0.9, H * (0.22 + 0.06 * (i % 3)), W * 0.025,
            i % 2 ? Rgb{60, 170, 90} : Rgb{40, 140, 80});
  // Illustrations are sized by the height alone, so a wider picture does not enlarge them.
  const double unit = H / 8;
  s.icon("rock", W * 0.3, H * 0.88, unit * 1.3);
  s.icon("rock", W * 0.9, H * 0.9, unit);
  s.icon("coral", W * 0.2, H * 0.84, unit * 1.4);
  s.icon("coral", W * 0.76, H * 0.85, unit * 1.2, 0, true);
  s.icon("spiral-shell", W * 0.56, H * 0.93, unit * 0.6);
  (void)k;
}

// Sky above the sea, a sun, a beach and a palm: the activity selection.
void beach(Svg& s, const Box& b) {
  const double W = b.w, H = b.h;
  s.rect(0, 0, W, H * 0.5, s.linear({140, 210, 250}, {210, 240, 255}));
  s.icon("sun", W * 0.88, H * 0.12, H * 0.18);
  // The sea begins at 45% of the height while the sky reaches to 50%, so no gap can show between
  // them. The sand is painted over the sea in turn.
  s.rect(0, H * 0.45, W, H * 0.55, s.linear(lighter(b.c, 0.1), darker(b.c, 0.3)));
  for (int i = 0; i < 8; ++i)
    s.path("M" + num(W * i / 8.0) + " " + num(H * 0.47) + "q" + num(W / 32) + " " + num(-H * 0.025) + " " +
               num(W / 16) + " 0",
           "none", "stroke=\"#ffffff\" stroke-opacity=\"0.7\" stroke-width=\"3\"");
  const Rgb sandColour{240, 215, 160};
  s.path("M0 " + num(H * 0.86) + "Q" + num(W * 0.5) + " " + num(H * 0.78) + " " + num(W) + " " + num(H * 0.88) +
             "V" + num(H) + "H0Z",
         hexOf(sandColour));
  s.icon("palm-tree", W * 0.07, H * 0.74, H * 0.36);
  s.icon("spiral-shell", W * 0.93, H * 0.93, H * 0.07);
  s.icon("crab", W * 0.82, H * 0.93, H * 0.08);
}

// A dressing room: a striped wall, curtains, a floor.
void dressing(Svg& s, const Box& b) {
  const double W = b.w, H = b.h;
  s.rect(0, 0, W, H, s.linear(lighter(b.c, 0.5), lighter(b.c, 0.2)));
  // Steps by two through sixteen strips, so eight pale stripes alternate with the bare wall.
  for (int i = 0; i < 16; i += 2) s.rect(W * i / 16.0, 0, W / 16.0, H * 0.8, "#ffffff", 0, "fill-opacity=\"0.25\"");
  s.rect(0, H * 0.8, W, H * 0.2, s.linear({200, 150, 110}, {160, 110, 80}));
  const Rgb curtain{200, 70, 110};
  for (double side : {0.0, 1.0}) {
    // One outline serves both curtains: dir mirrors the distances. At a width of 960 the top of
    // the left one ends at 153.6, that of the right one at 960 - 153.6 = 806.4.
    const double x0 = side == 0 ? 0 : W, dir = side == 0 ? 1 : -1;
    s.path("M" + num(x0) + " 0L" + num(x0 + dir * W * 0.16) + " 0Q" + num(x0 + dir * W * 0.08) + " " + num(H * 0.4) +
               " " + num(x0 + dir * W * 0.12) + " " + num(H * 0.86) + "L" + num(x0) + " " + num(H * 0.86) + "Z",
           s.linear(curtain, darker(curtain, 0.2), 1, 1, true));
  }
  // Painted after the curtains, so it hides their upper ends.
  s.rect(0, 0, W, H * 0.06, hexOf(darker(curtain, 0.25)));
  s.icon("sparkles", W * 0.3, H * 0.2, H * 0.1);
  s.icon("sparkles", W * 0.72, H * 0.16, H * 0.08);
}

// The splash: the sea with the reef and its creatures.
void splash(Svg& s, const Box& b) {
  // The sea covers the whole picture, so it must come before the creatures.
  sea(s, b);
  const double W = b.w, H = b.h;
  s.icon("tropical-fish", W * 0.2, H * 0.3, H * 0.16);
  s.icon("blowfish", W * 0.82, H * 0.55, H * 0.14, 0, true);
  s.icon("octopus", W * 0.62, H * 0.8, H * 0.16);
  s.icon("crab", W * 0.42, H * 0.92, H * 0.09);
  s.icon("fish", W * 0.7, H * 0.2, H * 0.1, 0, true);
}

// A mound of sand with pebbles (a bed for plants).
void sandBed(Svg& s, const Box& b) {
  s.path("M" + b.at(0, 1) + "Q" + b.at(0.05, 0.15) + " " + b.at(0.5, 0.12) + "Q" + b.at(0.95, 0.15) + " " + b.at(1, 1) +
             "Z",
         s.linear(lighter(b.c, 0.2), darker(b.c, 0.15)), edge(b.c, 2));
  Scatter r{9};
  for (int i = 0; i < 10; ++i)
    s.ellipse(b.x + b.w * (0.1 + 0.8 * r.next()), b.y + b.h * (0.45 + 0.45 * r.next()), b.h * 0.05, b.h * 0.035,
              hexOf(darker(b.c, 0.35)), "fill-opacity=\"0.6\"");
}

using Draw = std::function<void(Svg&, const Box&)>;

// The names that may follow "scene" in a row. "water" here is the sea without sand; the layer kind
// "water" is a different entry, in parts(). sea() needs lambdas because a default argument does
// not carry over into a std::function.
const std::map<std::string, Draw>& scenes() {
  static const std::map<std::string, Draw> table = {
      {"sea", [](Svg& s, const Box& b) { sea(s, b); }},
      {"water", [](Svg& s, const Box& b) { sea(s, b, false); }},
      {"beach", beach},
      {"dressing", dressing},
      {"splash", splash},
      {"wood", [](Svg& s, const Box& b) { wood(s, b, false); }},
      {"sandbed", sandBed},
  };
  return table;
}

// Kinds drawn into the SVG from a layer's box; "icon", "scene" and "text"
// are handled on their own.
const std::map<std::string, Draw>& parts() {
  // Built once, on first use, and then shared, so the reference returned stays valid.
  // parseDrawing() checks kinds against this same table: a kind added here is at once accepted and
  // drawable.
  static const std::map<std::string, Draw> table = [] {
    std::map<std::string, Draw> t;
    for (const char* k : {"rect", "round", "pill", "circle", "diamond", "frame", "gradient", "button", "panel", "fill",
                          "glow", "beam", "ice", "spots", "specks", "bubbles"}) {
      const std::string kind = k;
      // The lambda holds its own copy of the name, because the loop's variable is gone when the
      // layer is drawn.
      t[kind] = [kind](Svg& s, const Box& b) { shape(s, kind, b); };
    }
    // A valid kind that paints nothing.
    t["clear"] = [](Svg&, const Box&) {};
    t["fish"] = [](Svg& s, const Box& b) { fish(s, b, true); };
    t["fishbody"] = [](Svg& s, const Box& b) { fish(s, b, false); };
    t["fishtorso"] = [](Svg& s, const Box& b) { fish(s, b, false, false); };
    // Assigning by name means that of two equal names the later one wins, so names must differ
    // between the two tables.
    for (const auto& [name, draw] : moreParts()) t[name] = draw;
    t["tailfin"] = tailFin;
    t["octopus"] = octopus;
    t["eye"] = eye;
    t["pupil"] = pupil;
    t["mouth"] = mouth;
    t["face"] = face;
    t["torso"] = torso;
    t["tailpiece"] = tailPiece;
    t["mermaidtail"] = mermaidTail;
    return t;
  }();
  return table;
}

Box boxOf(const Layer& l, const Drawing& d) {
  // Layers are placed in percent of the picture. In a drawing of 960 by 640, "at 25 50 10 20"
  // becomes x = 240, y = 320, w = 96, h = 128.
  return Box{d.width * l.x / 100, d.height * l.y / 100, d.width * l.w / 100, d.height * l.h / 100, l.colour, l.to};
}

// Adds one layer's SVG. A turn, a mirror or an opacity wraps the layer.
void addLayer(Svg& s, const Layer& l, const Drawing& d) {
  // Expects a layer accepted by parseDrawing() and not of kind "text", which has no entry in the
  // tables.
  const Box b = boxOf(l, d);
  std::string transform;
  // Turns about the middle of the box, clockwise for positive angles as in SVG. Written before the
  // mirror, it is applied after it.
  if (l.turn != 0) transform += "rotate(" + num(l.turn) + " " + num(b.cx()) + " " + num(b.cy()) + ") ";
  // Mirrors about the box's vertical middle line: x becomes 2 * cx - x, so with cx = 300 a point
  // at 250 goes to 350.
  if (l.flip && l.kind != "icon")
    transform += "translate(" + num(2 * b.cx()) + " 0) scale(-1 1)";
  const bool wrap = !transform.empty() || l.alpha != 100;
  // Icons are left out because Svg::icon() applies turn, flip and opacity itself; a group would
  // apply them twice. For the rest the group fades as a whole, so overlapping pieces do not show
  // through each other.
  if (wrap && l.kind != "icon")
    s.raw("<g transform=\"" + transform + "\" opacity=\"" + num(l.alpha / 100) + "\">");
  if (l.kind == "icon") {
    // Fitted to the box, keeping its proportions, with a little room.
    s.icon(l.arg, b.cx(), b.cy(), b.w, b.h, l.turn, l.flip, l.alpha / 100, l.tint ? s.tint(l.colour) : "");
  } else if (l.kind == "scene") {
    // at() throws on an unknown name; parseDrawing() has already turned such names into an error
    // message.
    scenes().at(l.arg)(s, b);
  } else {
    parts().at(l.kind)(s, b);
  }
  // Uses the same condition as the opening tag, which must stay so: an unclosed group makes the
  // document unreadable.
  if (wrap && l.kind != "icon") s.raw("</g>");
}

// Paints over what the context already holds. On failure it returns false with the library's
// message in error, and the GError is freed here.
bool renderSvg(const Svg& s, cairo_t* cr, std::string& error) {
  const std::string doc = s.document();
  GError* err = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(doc.data()), doc.size(), &err);
  if (!handle) {
    error = std::string("cannot read the drawing: ") + (err ? err->message : "?");
    if (err) g_error_free(err);
    return false;
  }
  // The viewport has the document's own size, so nothing is scaled.
  const RsvgRectangle viewport{0, 0, s.w(), s.h()};
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &err);
  if (!ok) {
    error = std::string("cannot draw: ") + (err ? err->message : "?");
    if (err) g_error_free(err);
  }
  // Reached whether drawing worked or not, so the handle is released in both cases.
  g_object_unref(handle);
  return ok;
}

// Words fitted to the box: wrapped at spaces, as large as fits, centred,
// with an outline that sets them off from what is behind them.
void text(cairo_t* cr, const Layer& l, const Drawing& d) {
  const Box b = boxOf(l, d);
  // Font, colour and line settings are undone by the restore at the end, so they do not affect
  // later layers on this context.
  cairo_save(cr);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // Splits at any white space, so runs of spaces and line breaks in the text count as one space.
  std::vector<std::string> words;
  std::istringstream in(l.arg);
  for (std::string w; in >> w;) words.push_back(w);
  auto widthOf = [&](const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // The advance, not the inked width, so the same measure serves for fitting and for centring.
    return e.x_advance;
  };
  std::vector<std::string> lines;
  double size = b.h;
  const double pad = std::max(2.0, b.m() * 0.06);
  // Tries sizes from the full box height downwards, 6% less each time, and lays the words out
  // afresh for each. In a box 100 high and at least as wide, pad is 6 and 88 pixels remain: a
  // short word fails at 78.1 (89.8 with spacing) and fits at 73.4 (84.4). If nothing fits, the
  // last layout tried is drawn; a box no higher than 4 pixels gets no words.
  for (; size > 4; size *= 0.94) {
    cairo_set_font_size(cr, size);
    lines.clear();
    bool fits = true;
    for (const std::string& w : words) {
      // Fills each line as far as it goes before starting the next.
      if (!lines.empty() && widthOf(lines.back() + " " + w) <= b.w - 2 * pad) {
        lines.back() += " " + w;
      } else {
        // Words are not split, so one that is too wide rules out this size.
        if (widthOf(w) > b.w - 2 * pad) fits = false;
        lines.push_back(w);
      }
    }
    if (fits && lines.size() * size * 1.15 <= b.h - 2 * pad) break;
  }
  cairo_font_extents_t fe;
  // Reads the measures at the size set last in the loop, so it must come after it.
  cairo_font_extents(cr, &fe);
  const double lineH = size * 1.15;
  // The baseline of the first line. The block of lines is centred on the box, the letters are
  // centred within their line, and the ascent leads down to the baseline. With cy = 50, size 40,
  // an ascent of 32 and a descent of 8: 50 - 23 + 3 + 32 = 62.
  double y = b.cy() - lines.size() * lineH / 2 + (lineH - (fe.ascent + fe.descent)) / 2 + fe.ascent;
  const bool dark = luminance(l.colour) < 110;
  // Dark words get a white outline, very light ones a dark blue-grey, and those between a darker
  // shade of their own colour. White has a luminance of 255 and so takes {40, 50, 70}.
  const Rgb outline = dark ? Rgb{255, 255, 255} : luminance(l.colour) > 200 ? Rgb{40, 50, 70} : darker(l.colour, 0.55);
  for (const std::string& line : lines) {
    cairo_new_path(cr);
    cairo_move_to(cr, b.cx() - widthOf(line) / 2, y);
    cairo_text_path(cr, line.c_str());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A stroke is centred on the letter's outline and the fill then covers its inner half, so
    // about 6 or 7% of the size remains visible.
    cairo_set_line_width(cr, size * (dark ? 0.12 : 0.14));
    cairo_set_source_rgba(cr, outline.r / 255.0, outline.g / 255.0, outline.b / 255.0,
                          l.alpha / 100 * (dark ? 0.7 : luminance(l.colour) > 200 ? 0.45 : 1));
    // Keeps the path for the fill that follows. Filling first would let the stroke eat into the
    // letters.
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, l.colour.r / 255.0, l.colour.g / 255.0, l.colour.b / 255.0, l.alpha / 100);
    cairo_fill(cr);
    y += lineH;
  }
  cairo_restore(cr);
}

// Accepts a word only if all of it is a number: "12px" and an empty word fail. An index past the
// end fails too, so callers may ask for operands without counting the words. v may be overwritten
// even on failure.
bool number(const std::vector<std::string>& w, std::size_t i, double& v) {
  if (i >= w.size()) return false;
  char* end = nullptr;
  v = std::strtod(w[i].c_str(), &end);
  return end && *end == '\0' && end != w[i].c_str();
}

// Reads three words as red, green and blue. c changes only if all three are numbers from 0 to 255;
// fractions are cut off, so 127.9 becomes 127.
bool colourAt(const std::vector<std::string>& w, std::size_t i, Rgb& c) {
  double r, g, b;
  if (!number(w, i, r) || !number(w, i + 1, g) || !number(w, i + 2, b)) return false;
  if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
  c = {int(r), int(g), int(b)};
  return true;
}

}  // namespace

// d.colour must be set beforehand, since the layers take it as their default. Old layers are
// dropped. On failure error says why, and d.layers holds just the layers read before the bad one.
bool parseDrawing(const std::vector<std::string>& words, Drawing& d, std::string& error) {
  d.layers.clear();
  // Starts with one open group, so words before the first "+" have a place. A "+" at the start, at
  // the end or next to another leaves a group empty, which is an error below.
  std::vector<std::vector<std::string>> groups(1);
  for (const std::string& w : words) {
    if (w == "+") groups.emplace_back();
    else groups.back().push_back(w);
  }
  if (words.empty()) groups = {{"rect"}};  // a row with no drawing: the old flat rectangle
  for (const auto& g : groups) {
    if (g.empty()) {
      error = "an empty layer";
      return false;
    }
    Layer l;
    l.kind = g[0];
    // Both colours start as the drawing's, so a layer that names none still has a valid pair.
    l.colour = l.to = d.colour;
    std::size_t i = 1;
    const bool named = l.kind == "icon" || l.kind == "scene" || l.kind == "text";
    if (named) {
      if (g.size() < 2) {
        error = "\"" + l.kind + "\" needs a name";
        return false;
      }
      // One word of the row is the whole argument, so a text of several words must arrive as a
      // single element.
      l.arg = g[1];
      i = 2;
      // Scene names are checked now because their table is here. Icon names are not: whether one
      // exists depends on the set given to render().
      if (l.kind == "scene" && !scenes().count(l.arg)) {
        error = "unknown scene \"" + l.arg + "\"";
        return false;
      }
    } else if (!parts().count(l.kind)) {
      error = "unknown layer \"" + l.kind + "\"";
      return false;
    }
    // Modifiers may come in any order, and a repeated one replaces the earlier. Each branch moves
    // i past its own operands, so the loop always advances or returns.
    while (i < g.size()) {
      const std::string& m = g[i];
      double a = 0, b = 0, c = 0, e = 0;
      // If an operand is absent or not a number the test fails and falls through to the last
      // branch, which names the modifier in its message.
      if (m == "at" && number(g, i + 1, a) && number(g, i + 2, b) && number(g, i + 3, c) && number(g, i + 4, e)) {
        l.x = a, l.y = b, l.w = c, l.h = e;
        i += 5;
      } else if (m == "turn" && number(g, i + 1, a)) {
        l.turn = a;
        i += 2;
      } else if (m == "alpha" && number(g, i + 1, a) && a >= 0 && a <= 100) {
        l.alpha = a;
        i += 2;
      } else if (m == "flip") {
        l.flip = true;
        ++i;
      } else if (m == "tint" && l.kind == "icon") {
        l.tint = true;
        ++i;
      } else if ((m == "colour" || m == "to") && colourAt(g, i + 1, m == "colour" ? l.colour : l.to)) {
        // For other kinds the second colour follows the first. A gradient keeps them apart, so
        // "to" may come before or after "colour", and without "to" it ends in the drawing's
        // colour.
        if (m == "colour" && l.kind != "gradient") l.to = l.colour;
        i += 4;
      } else {
        error = "cannot read \"" + m + "\" in layer \"" + l.kind + "\"";
        return false;
      }
    }
    // The order of the groups is the painting order: the last layer lies on top.
    d.layers.push_back(l);
  }
  return true;
}

std::vector<std::string> illustrationsOf(const Drawing& d) {
  // Without a set, drawing records names and nothing more. Running the real layer code also
  // catches the illustrations inside scenes: "sea" gives rock, rock, coral, coral, spiral-shell.
  // The result keeps such repeats.
  Svg s(nullptr, d.width, d.height);
  for (const Layer& l : d.layers)
    if (l.kind != "text") addLayer(s, l, d);
  return s.names();
}

// Needs a drawing that parseDrawing() accepted. The set may be null if no layer is an icon or a
// scene. rgba is written only on success; on failure it keeps its old content and error says why.
bool render(const Drawing& d, const Illustrations* set, std::vector<std::uint8_t>& rgba, std::string& error) {
  // A new image surface starts fully transparent, so places no layer touches stay clear.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
  cairo_t* cr = cairo_create(surface);
  Svg s(set, d.width, d.height);
  bool ok = true;
  // Paints the markup gathered so far and empties it. After a failure it only empties, so the
  // first error message is kept.
  auto flush = [&] {
    if (ok && !s.empty()) ok = renderSvg(s, cr, error);
    s.clear();
  };
  for (const Layer& l : d.layers) {
    if (l.kind == "text") {
      // The layers before the words must be on the surface first, or they would be painted over
      // them. For rect, text, icon the order is rect, words, then the icon at the final flush.
      flush();
      text(cr, l, d);
    } else {
      if ((l.kind == "icon" || l.kind == "scene") && !set) {
        error = "no illustration set given (--illustrations)";
        // Leaves the loop instead of the function, so the surface and the context are still
        // released below.
        ok = false;
        break;
      }
      addLayer(s, l, d);
    }
  }
  flush();
  // Checked once everything is drawn, because names inside scenes come to light only then. Reports
  // the first in alphabetical order.
  if (ok && !s.missing().empty()) {
    error = "no illustration \"" + *s.missing().begin() + "\" in the set";
    ok = false;
  }
  // Cairo requires this before the pixels are read directly, so that pending drawing has reached
  // memory.
  cairo_surface_flush(surface);
  if (ok) {
    // Cairo keeps premultiplied native-endian ARGB words.
    rgba.assign(std::size_t(d.width) * d.height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A row in memory may be longer than width * 4 bytes, so rows are found by the stride.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        std::uint32_t v;
        // Copies the four bytes into a word instead of casting the pointer, which avoids alignment
        // and aliasing trouble. Read as a native word, alpha is in the top byte on any byte order.
        std::memcpy(&v, data + std::size_t(y) * stride + std::size_t(x) * 4, 4);
        const std::uint32_t a = v >> 24;
        std::uint8_t* out = &rgba[(std::size_t(y) * d.width + x) * 4];
        // A clear pixel keeps the zeros from assign(), and the division by a below is avoided.
        if (a == 0) continue;
        // Undoes the multiplication by alpha, rounding to nearest: a = 128 and c = 64 give (16320
        // + 64) / 128 = 128. The min keeps a channel that exceeds its alpha from wrapping in the
        // byte.
        const auto straight = [a](std::uint32_t c) { return std::uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
        out[0] = straight((v >> 16) & 0xFF);
        out[1] = straight((v >> 8) & 0xFF);
        out[2] = straight(v & 0xFF);
        out[3] = std::uint8_t(a);
      }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace contentgen
