#include "desktop/mouse_fingers.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/render/canvas.h"

namespace desktop {

void MouseFingers::handle(const SDL_Event& e) {
  eng::InputRouter& input = eng::InputRouter::instance();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const eng::Vec2 at{float(e.button.x), float(e.button.y)};
      if (e.button.button == SDL_BUTTON_LEFT && !leftDown_) {
        leftDown_ = true;
        input.touchesBegan({{kLeftFinger, at}});
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        // A second press lifts the pinned finger where it was put down.
        if (pinned_) input.touchesEnded({{kPinnedFinger, *pinned_}});
        else input.touchesBegan({{kPinnedFinger, at}});
        pinned_ = pinned_ ? std::nullopt : std::optional<eng::Vec2>(at);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (leftDown_ && e.motion.which != SDL_TOUCH_MOUSEID)
        input.touchesMoved({{kLeftFinger, {float(e.motion.x), float(e.motion.y)}}});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT && leftDown_) {
        leftDown_ = false;
        // Both fingers lift together, as one event.
        std::vector<eng::InputRouter::ViewTouch> up{{kLeftFinger, {float(e.button.x), float(e.button.y)}}};
        if (pinned_) up.push_back({kPinnedFinger, *pinned_});
        pinned_.reset();
        input.touchesEnded(up);
      }
      break;
    default:
      break;
  }
}

// A round mark, a little larger than a fingertip: a dark rim around a
// light disc with a dark dot, each disc drawn as rows one design pixel high.
void MouseFingers::drawMark(eng::Canvas& canvas) const {
  if (!pinned_) return;
  const eng::Vec2 at = eng::Engine::instance().viewToDesign(*pinned_);
  const struct {
    float radius;
    eng::Color4 color;
  } discs[] = {{15, {20, 40, 90, 255}}, {11, {255, 255, 255, 255}}, {3, {20, 40, 90, 255}}};
  for (const auto& disc : discs)
    for (float y = -disc.radius; y < disc.radius; ++y) {
      const float mid = y + 0.5f;
      const float half = std::sqrt(disc.radius * disc.radius - mid * mid);
      canvas.fillRect({at.x - half, at.y + y, 2 * half, 1}, eng::Affine::identity(), disc.color);
    }
}

}  // namespace desktop
