// A picture revealed by a percentage.
//
// The bar kind (the only one) shows a rectangle of the picture that grows
// from the midpoint along the axes of the change rate: with rate (1, 0) and
// midpoint (0, 0.5) it grows from the left edge to the right, with midpoint
// (1, 0.5) from the right edge, with (0.5, 0.5) from the middle outwards.
// A rate of 0 on an axis shows that axis whole; fractions in between show
// part of it at 0 %. Midpoint and rate are clamped to [0, 1].
//
// The bar takes the picture's size as its content size (anchor: centre)
// and draws the shown part of the picture, tinted by its own colour.
// act::progressFromTo animates the percentage.
#pragma once

#include <string>

#include "engine/scene/picture.h"

namespace eng {

class ProgressBar : public Node {
 public:
  enum class Kind { Bar };

  static ProgressBar* create(Picture* picture);
  // A content fault when the picture file is missing.
  static ProgressBar* create(const std::string& pictureFile);
  bool init(Picture* picture);

  Kind kind() const { return Kind::Bar; }
  void setKind(Kind) {}

  Picture* picture() const { return picture_.get(); }
  // Shows another picture; the content size follows it.
  void setPicture(Picture* picture);

  // 0 to 100; out-of-range values are clamped, a NaN counts as 0.
  float percentage() const { return percent_; }
  void setPercentage(float p);
  Vec2 midpoint() const { return midpoint_; }
  void setMidpoint(Vec2 m);
  Vec2 changeRate() const { return rate_; }
  void setChangeRate(Vec2 r);

  // The part of the picture shown now, in node space.
  Rect shownRect() const;

  void draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const override;

 private:
  Retained<Picture> picture_;
  float percent_ = 0;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 rate_{1, 1};
};

}  // namespace eng
