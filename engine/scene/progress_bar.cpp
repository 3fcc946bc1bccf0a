#include "engine/scene/progress_bar.h"

#include <algorithm>

#include "engine/image/image.h"
#include "engine/render/canvas.h"

namespace eng {

ProgressBar* ProgressBar::create(Picture* picture) {
  ProgressBar* b = new ProgressBar();
  if (b->init(picture)) {
    b->autorelease();
    return b;
  }
  delete b;
  return nullptr;
}

bool ProgressBar::init(Picture* picture) {
  if (!picture) return false;
  picture_ = picture;
  setAnchor({0.5f, 0.5f});
  setContentSize(picture->contentSize());
  return true;
}

void ProgressBar::setPercentage(float p) { percent_ = std::clamp(p, 0.0f, 100.0f); }

Rect ProgressBar::shownRect() const {
  const Size s = contentSize();
  const float k = percent_ / 100.0f;
  // Along an axis with rate 1 the shown span grows from the midpoint; with
  // rate 0 the whole axis shows.
  const float fx = 1 - rate_.x * (1 - k);
  const float fy = 1 - rate_.y * (1 - k);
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
  Rect src{shown.minX() * sx, (s.height - shown.maxY()) * sy, shown.size.width * sx, shown.size.height * sy};
  canvas.drawImage(img, src, shown, toWorld, color(), opacity);
}

}  // namespace eng
