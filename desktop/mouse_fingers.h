// The mouse as the game's fingers. The left button is one finger: down,
// moved and up with the button. The right button pins a second finger
// where it is pressed; the pinned finger stays down while the left finger
// acts, so a person can hold two places at once (the grown-up check's two
// stars: right-click one, then hold the left button on the other). It
// lifts at the next right-button press, or when the left finger lifts, so
// no finger is forgotten on the screen. While it is down the runner draws
// a small mark where it is, over the game's picture and never in captures.
//
// Touch ids: 0 for the left finger, 1 for the pinned one. Mouse events
// that SDL makes from a real touch screen are left alone.
#pragma once

#include <SDL.h>

#include <optional>

#include "engine/base/geometry.h"

namespace eng {
class Canvas;
}  // namespace eng

namespace desktop {

class MouseFingers {
 public:
  static constexpr int kLeftFinger = 0;
  static constexpr int kPinnedFinger = 1;

  // Hands a mouse button or motion event to the input router as touches
  // (view pixels); other events are ignored.
  void handle(const SDL_Event& e);

  // Where the pinned finger is (view pixels), while it is down.
  std::optional<eng::Vec2> pinned() const { return pinned_; }

  // The pinned finger's mark, drawn in design space over the frame.
  void drawMark(eng::Canvas& canvas) const;

 private:
  bool leftDown_ = false;
  std::optional<eng::Vec2> pinned_;
};

}  // namespace desktop
