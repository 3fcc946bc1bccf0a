// A node that holds picture buttons and turns one finger's touches into
// presses: a touch that begins on an enabled, visible button selects it;
// moving off the button unselects it (and moving onto another selects that
// one); lifting the finger over the selected button fires its callback.
// A touch that begins elsewhere is not claimed.
//
// The menu sits at (0, 0) with anchor (0, 0) and spans the design space, so
// its buttons' positions are in the parent's space. While it is in the
// running stage it listens through the input router with a swallowing
// one-by-one listener, so a touch that presses a button does not reach the
// screen underneath. The touch methods take design-space points and may be
// called directly (tests, scripted input).
#pragma once

#include <vector>

#include "engine/input/listeners.h"
#include "engine/scene/node.h"
#include "engine/ui/picture_button.h"

namespace eng {

class ButtonMenu : public Node {
 public:
  static ButtonMenu* create(const std::vector<PictureButton*>& buttons = {});
  bool init(const std::vector<PictureButton*>& buttons);

  void addButton(PictureButton* button) { addChild(button); }

  // A disabled (or invisible) menu claims no touches.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  // Returns true when the touch is claimed (it began on a button).
  bool touchBegan(Vec2 designPoint);
  void touchMoved(Vec2 designPoint);
  void touchEnded(Vec2 designPoint);
  void touchCancelled();

  // The top-most enabled, visible button under the point, or null.
  PictureButton* buttonAt(Vec2 designPoint) const;
  // The button under the finger now, or null.
  PictureButton* selectedButton() const { return current_.get(); }
  bool tracking() const { return tracking_; }

  void onEnter() override;
  void onExit() override;
  void cleanup() override;

 private:
  void endTouch();

  bool enabled_ = true;
  bool tracking_ = false;
  // Held while tracking: the screen may take the button away under the finger.
  Retained<PictureButton> current_;
  ListenerId listener_ = 0;
};

}  // namespace eng
