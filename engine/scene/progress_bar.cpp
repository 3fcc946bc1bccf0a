/*
 * Shows part of a picture according to a percentage. The setters clamp their input; on each draw,
 * shownRect turns percentage, midpoint and rate into a rectangle in node space, and draw maps it
 * onto the image's pixels. Until the picture has an image, nothing is drawn.
 */
#include "engine/scene/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/image/image.h"
#include "engine/render/canvas.h"

namespace eng {

ProgressBar* ProgressBar::create(Picture* picture) { return makeObject<ProgressBar>(picture); }

ProgressBar* ProgressBar::create(const std::string& pictureFile) { return create(Picture::create(pictureFile)); }

bool ProgressBar::init(Picture* picture) {
  if (!picture) return false;
  setAnchor({0.5f, 0.5f});
  setPicture(picture);
  return true;
}

void ProgressBar::setPicture(Picture* picture) {
  if (!picture) return;
  picture_ = picture;
  setContentSize(picture->contentSize());
}

namespace {
// std::clamp would pass a NaN through, hence the test first.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void ProgressBar::setPercentage(float p) { percent_ = std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 100.0f); }
void ProgressBar::setMidpoint(Vec2 m) { midpoint_ = {unit(m.x), unit(m.y)}; }
void ProgressBar::setChangeRate(Vec2 r) { rate_ = {unit(r.x), unit(r.y)}; }

Rect ProgressBar::shownRect() const {
  const Size s = contentSize();
  const float k = percent_ / 100.0f;
  // Along an axis with rate 1 the shown span grows from the midpoint; with
  // rate 0 the whole axis shows.
  const float fx = 1 - rate_.x * (1 - k);
  const float fy = 1 - rate_.y * (1 - k);
  // With width 200, 25 %, rate 1 and midpoint 0.5, fx is 0.25: w is 50 and x is 150 * 0.5 = 75, so
  // 75 to 125 shows.
  const float w = s.width * fx, h = s.height * fy;
  const float x = (s.width - w) * midpoint_.x;
  const float y = (s.height - h) * midpoint_.y;
  return {x, y, w, h};
}

void ProgressBar::draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const {
  if (!picture_ || !picture_->image()) return;
  const Image& img = *picture_->image();
  const Size s = contentSize();
  const Rect shown = shownRect();
  if (shown.size.width <= 0 || shown.size.height <= 0) return;
  // Image rows run top-down; node space runs bottom-up.
  const float sx = img.width() / s.width, sy = img.height() / s.height;
  // With a node 100 high and an image of 200 rows, a shown span of y 0 to 25 reads 50 rows from
  // row (100 - 25) * 2 = 150.
  Rect src{shown.minX() * sx, (s.height - shown.maxY()) * sy, shown.size.width * sx, shown.size.height * sy};
  canvas.drawImage(img, src, shown, toWorld, color(), opacity);
}

}  // namespace eng
