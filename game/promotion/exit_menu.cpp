#include "game/promotion/exit_menu.h"

#include <cstdio>
#include <cstdlib>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "engine/ui/button_menu.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"

namespace act = eng::act;

namespace {
constexpr const char* kPopupFile = "exitMenu.csb";
constexpr const char* kDimmerFile = "Armatures/black.csb";
constexpr int kKeyPriority = 3;
constexpr float kGateDelay = 1.5f;      // the touch gate opens this long after closing
constexpr float kVisibleDelay = 0.1f;   // "exitVisible" is written false again this late
// The dimmer and the panel draw at this global z while hidden, and above
// every overlay (the big banner and the more-apps screen at 3, the level-up
// menu at 10) while the popup shows, so the child sees what "yes" and "no"
// answer.
constexpr float kRestingGlobalZ = 2;
constexpr float kShowingGlobalZ = 20;
// The delayed writes of a close; opening the popup again cancels them.
constexpr int kCloseWritesTag = 0x5e17;

eng::Settings& store() { return eng::Settings::instance(); }

std::function<void()>& processExit() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void exitMenu::setProcessExit(std::function<void()> exitProcess) { processExit() = std::move(exitProcess); }

exitMenu* exitMenu::createExitMenu(eng::ButtonMenu* menu, eng::Node* owner) { return create(menu, owner); }

exitMenu* exitMenu::create(eng::ButtonMenu* menu, eng::Node* owner) { return eng::makeObject<exitMenu>(menu, owner); }

exitMenu::~exitMenu() {
  // Left while the popup shows (or just after "no"): no popup exists any
  // more, so the big banner must not go on thinking one is up.
  if (visibleWritten_) store().setBool(keys::exitVisible, false);
  touchhold::release(this);
  // Registered with a fixed priority, the key listener would otherwise
  // outlive the menu and call into freed memory.
  eng::InputRouter::instance().remove(keyListenerId_);
  eng::InputRouter::instance().remove(touchListenerId_);
}

bool exitMenu::init(eng::ButtonMenu* menu, eng::Node* owner) {
  if (!Screen::init()) return false;
  setName("exitMenu");
  owner_ = owner;
  menu_ = menu;
  onMain_ = store().getBool(keys::isOnMain, false);

  eng::TouchOneByOneListener* touch = eng::TouchOneByOneListener::create();
  touch->setSwallowTouches(true);  // but it never claims, so nothing is swallowed
  touch->onBegan = [this](const eng::Touch& t) { return touchBegan(t); };
  touchListenerId_ = eng::InputRouter::instance().addForNode(touch, this);

  if (!onMain_) store().setBool(keys::touchState, true);
  loadDefault();
  return true;
}

void exitMenu::loadDefault() {
  showing_ = false;

  eng::KeyListener* keyListener = eng::KeyListener::create();
  keyListener->onReleased = [this](eng::KeyCode code) { keyReleased(code); };
  keyListenerId_ = eng::InputRouter::instance().addFixed(keyListener, kKeyPriority);

  dimmer_ = eng::SceneFile::loadNode(kDimmerFile);
  dimmer_->setPosition(480, 320);
  dimmer_->setAnchor({0.5f, 0.5f});
  dimmer_->setGlobalZOrder(kRestingGlobalZ);
  addChild(dimmer_, 0);
  dimmer_->setVisible(false);

  popup_ = eng::SceneFile::loadNode(kPopupFile);
  popup_->setPosition(480, 320);
  popup_->setAnchor({0.5f, 0.5f});
  popup_->setGlobalZOrder(kRestingGlobalZ);
  addChild(popup_, 0);
  timeline_ = eng::SceneFile::loadTimeline(kPopupFile);
  popup_->runAction(timeline_);
  timeline_->gotoFrameAndPause(0);

  panel_ = eng::SceneFile::child(popup_, "text");
  yesButton_ = eng::SceneFile::child(panel_, "yes");
  noButton_ = eng::SceneFile::child(panel_, "no");
}

void exitMenu::keyReleased(eng::KeyCode code) {
  if (code != eng::KeyCode::Back && code != eng::KeyCode::Backspace) return;
  // The grown-up check takes the back key as its own cancel.
  if (touchhold::heldByOther(this)) return;
  if (!showing_) openPopup();
  else closePopup();
}

void exitMenu::openPopup() {
  // A close just before must not open the gate or clear "exitVisible"
  // under the popup that shows now.
  stopActionsByTag(kCloseWritesTag);
  showing_ = true;
  raise(true);
  store().setBool(keys::touchState, false);
  timeline_->play("exitIn", false);
  dimmer_->setVisible(true);
  writeVisible(true);
  if (menu_) menu_->setEnabled(false);
}

void exitMenu::closePopup() {
  hide();
  writeVisible(false);
  clearVisibleLater();
}

// What the back key and "no" share: the popup goes, the gate opens 1.5 s
// later, "exitVisible" turns false at the latest 0.1 s later.
void exitMenu::hide() {
  showing_ = false;
  raise(false);
  openGateLater();
  timeline_->play("exitOut", false);
  dimmer_->setVisible(false);
  if (menu_) menu_->setEnabled(true);
}

void exitMenu::raise(bool up) {
  const float z = up ? kShowingGlobalZ : kRestingGlobalZ;
  dimmer_->setGlobalZOrder(z);
  popup_->setGlobalZOrder(z);
}

// The popup holds the touches exactly as long as "exitVisible" is true: after
// "no" that is 0.1 s more, so the touch that closed the popup reaches nothing
// under it.
void exitMenu::writeVisible(bool on) {
  store().setBool(keys::exitVisible, on);
  visibleWritten_ = on;
  if (on) touchhold::take(this);
  else touchhold::release(this);
}

void exitMenu::runCloseWrite(float delay, std::function<void()> write) {
  eng::Action* later = act::sequence({act::delay(delay), act::call(std::move(write))});
  later->setTag(kCloseWritesTag);
  runAction(later);
}

void exitMenu::openGateLater() {
  runCloseWrite(kGateDelay, [] { store().setBool(keys::touchState, true); });
}
void exitMenu::clearVisibleLater() {
  runCloseWrite(kVisibleDelay, [this] { writeVisible(false); });
}

bool exitMenu::touchBegan(const eng::Touch& touch) {
  // Hidden, its buttons hear nothing: the panel may still be sliding out
  // over the screen underneath.
  if (!showing_) return false;
  const eng::Vec2 p = touch.locationIn(*panel_);
  if (noButton_->boundingBox().contains(p)) {
    // Like the back key, except that "exitVisible" turns false only 0.1 s later.
    hide();
    clearVisibleLater();
    return false;
  }
  if (yesButton_->boundingBox().contains(p)) quit();
  return false;  // never claimed: the scene underneath gets the touch too
}

void exitMenu::quit() {
  writeVisible(false);
  eng::Engine::instance().end();
  if (processExit()) {
    processExit()();
    return;
  }
  // Straight out, as the device's own exit would: the stored values are
  // already on disk; buffered output is written first. A run whose log or
  // trace could not be written does not end as a success.
  std::fflush(nullptr);
  std::_Exit(eng::outputFailed() ? 2 : 0);
}
