// A picture revealed by a percentage: the bar type grows from its midpoint
// along the axes of its change rate ((1, 0) with midpoint (0, 0.5): from the
// left edge to the right).
#pragma once

#include "engine/scene/picture.h"

namespace eng {

class ProgressBar : public Node {
 public:
  static ProgressBar* create(Picture* picture);
  bool init(Picture* picture);

  Picture* picture() const { return picture_.get(); }
  float percentage() const { return percent_; }
  void setPercentage(float p);
  Vec2 midpoint() const { return midpoint_; }
  void setMidpoint(Vec2 m) { midpoint_ = m; }
  Vec2 changeRate() const { return rate_; }
  void setChangeRate(Vec2 r) { rate_ = r; }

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
