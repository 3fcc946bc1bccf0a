/*
 * Turns one finger's touch into a button's selection and press. A touch runs from touchBegan
 * through touchMoved to touchEnded or touchCancelled; tracking_ marks that span, and current_
 * holds the selected button or null while the finger is off the buttons. onEnter connects these
 * methods to the input router, and onExit and cleanup end a touch in progress through endTouch.
 */
#include "engine/ui/button_menu.h"

#include "engine/core/engine.h"
#include "engine/input/input_router.h"

namespace eng {

ButtonMenu* ButtonMenu::create(const std::vector<PictureButton*>& buttons) { return makeObject<ButtonMenu>(buttons); }

bool ButtonMenu::init(const std::vector<PictureButton*>& buttons) {
  setAnchor({0, 0});
  setPosition(0, 0);
  setContentSize(Engine::instance().designSize());
  for (PictureButton* b : buttons) addButton(b);
  return true;
}

void ButtonMenu::setEnabled(bool on) {
  enabled_ = on;
  if (!on && current_) current_->unselect();
}

PictureButton* ButtonMenu::buttonAt(Vec2 designPoint) const {
  const auto& kids = children();
  // Searched from the last child to the first, so of two overlapping buttons the later one wins.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* b = dynamic_cast<PictureButton*>(*it);
    if (b && b->visible() && b->enabled() && b->contains(designPoint)) return b;
  }
  return nullptr;
}

bool ButtonMenu::touchBegan(Vec2 designPoint) {
  // A second touch is refused while one is tracked, so current_ belongs to a single finger.
  if (tracking_ || !enabled_ || !visibleInTree()) return false;
  PictureButton* b = buttonAt(designPoint);
  if (!b) return false;
  tracking_ = true;
  current_ = b;
  b->select();
  return true;
}

void ButtonMenu::touchMoved(Vec2 designPoint) {
  if (!tracking_) return;
  // A menu disabled during a touch counts as having no button under the finger, but tracking
  // continues until the touch ends.
  PictureButton* b = enabled_ ? buttonAt(designPoint) : nullptr;
  if (b == current_.get()) return;
  if (current_) current_->unselect();
  current_ = b;
  if (b) b->select();
}

void ButtonMenu::touchEnded(Vec2 designPoint) {
  if (!tracking_) return;
  // The release point counts as the finger's last move.
  touchMoved(designPoint);
  PictureButton* pressed = current_.get();
  const bool fire = pressed && enabled_ && visibleInTree();
  // endTouch drops current_ and the callback may remove the menu or the button, so both are held
  // until activate returns. The touch state is cleared first, so the callback finds the menu ready
  // for a new touch.
  Retained<ButtonMenu> keep(this);
  Retained<PictureButton> keepButton(pressed);
  endTouch();
  if (fire) pressed->activate();
}

void ButtonMenu::touchCancelled() { endTouch(); }

void ButtonMenu::endTouch() {
  if (current_) current_->unselect();
  current_.reset();
  tracking_ = false;
}

void ButtonMenu::onEnter() {
  Node::onEnter();
  InputRouter& router = InputRouter::instance();
  // A listener that is still registered is kept; a second one would call the same touch methods.
  if (listener_ && router.isRegistered(listener_)) return;
  TouchOneByOneListener* l = TouchOneByOneListener::create();
  l->setSwallowTouches(true);
  l->onBegan = [this](const Touch& t) { return touchBegan(t.location()); };
  l->onMoved = [this](const Touch& t) { touchMoved(t.location()); };
  l->onEnded = [this](const Touch& t) { touchEnded(t.location()); };
  l->onCancelled = [this](const Touch&) { touchCancelled(); };
  listener_ = router.addForNode(l, this);
}

void ButtonMenu::onExit() {
  // A touch in progress is dropped: the menu is leaving the screen.
  endTouch();
  Node::onExit();
}

void ButtonMenu::cleanup() {
  endTouch();
  listener_ = 0;  // the router drops it with the node
  Node::cleanup();
}

}  // namespace eng
