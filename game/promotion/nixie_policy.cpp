/*
 * Puts the privacy page up over the menu and takes it down again. init() only hides and disables
 * the given menu and registers the touch listener; the pictures and the page view come with
 * showpolicyBg(), a separate call. A touch on the cross then leads from touchBegan() to
 * closePopup(), which records the closing in the settings.
 */
#include "game/promotion/nixie_policy.h"

#include "engine/input/input_router.h"
#include "engine/platform/web_view.h"
#include "engine/scene/picture.h"
#include "engine/storage/settings.h"
#include "engine/ui/button_menu.h"
#include "game/app/game_config.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"

namespace {
eng::Settings& store() { return eng::Settings::instance(); }
}  // namespace

nixiePolicy* nixiePolicy::createnixiePolicy(eng::ButtonMenu* menu, eng::Node* owner) { return create(menu, owner); }

nixiePolicy* nixiePolicy::create(eng::ButtonMenu* menu, eng::Node* owner) {
  return eng::makeObject<nixiePolicy>(menu, owner);
}

bool nixiePolicy::init(eng::ButtonMenu* menu, eng::Node* owner) {
  if (!Screen::init()) return false;
  setName("nixiePolicy");
  owner_ = owner;
  eng::TouchOneByOneListener* touch = eng::TouchOneByOneListener::create();
  touch->setSwallowTouches(true);  // but it never claims, so nothing is swallowed
  touch->onBegan = [this](const eng::Touch& t) { return touchBegan(t); };
  touchListenerId_ = eng::InputRouter::instance().addForNode(touch, this);
  if (menu) {
    menu->setEnabled(false);
    menu->setVisible(false);
  }
  return true;
}

void nixiePolicy::showpolicyBg() {
  panel_ = eng::Picture::create("privecypolicy/backPenal.png");
  panel_->setPosition(480, 320);
  addChild(panel_, 4, "panel");

  background_ = eng::Picture::create("privecypolicy/white.png");
  background_->setPosition(480, 320);
  addChild(background_, 0, "background");

  // The flag that closePopup() sets is read here: while it is true no page is loaded, pageView_
  // stays null and only the pictures are added.
  if (!store().getBool(keys::privacyload, false)) {
    pageView_ = eng::WebView::create();
    pageView_->loadUrl(gameconfig::privacyUrl());
    pageView_->setPosition(475.26f, 304.47f);
    pageView_->setContentSize({800, 400});
    pageView_->setScalesPageToFit(true);
    addChild(pageView_, 0, "pageView");
  }

  closeButton_ = eng::Picture::create("privecypolicy/cross.png");
  closeButton_->setPosition(926.2f, 45.63f);
  closeButton_->setScale(0.72f);
  addChild(closeButton_, 8, "closeButton");
}

bool nixiePolicy::touchBegan(const eng::Touch& touch) {
  if (touchhold::heldByOther(this)) return false;
  const eng::Vec2 p = touch.locationIn(*this);
  // The listener is live from init() on, so a touch can arrive before showpolicyBg() has made the
  // button. Once closed, the hidden button no longer reacts.
  if (closeButton_ && closeButton_->visible() && closeButton_->boundingBox().contains(p)) closePopup();
  return false;  // never claimed
}

void nixiePolicy::closePopup() {
  store().setBool(keys::privacyload, true);
  panel_->setVisible(false);
  if (pageView_) {
    pageView_->removeFromParent();
    // Cleared because the removal may destroy the view, and pageView() must not return a dangling
    // pointer.
    pageView_ = nullptr;
  }
  closeButton_->setVisible(false);
  background_->setVisible(false);
}
