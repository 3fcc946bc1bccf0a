/*
 * Stands between a link and its opening: the guard set by install() passes the link on at once or
 * has ask() put a check over the running stage. The check takes all touches and ends through
 * finish(), whether by holding both stars, a stray tap, the cross, the back key or the timeout.
 * Only a pass calls the stored continuation. The file-wide pointer to the current check is set in
 * init() and cleared in the destructor, so further links are dropped until the old check is really
 * gone.
 */
#include "game/promotion/parental_gate.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/config/launch_config.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/picture.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"

namespace act = eng::act;

namespace {

// Where each part of the check lies on the 960 x 640 screen, and how large
// its box is; the pictures are stretched to these boxes.
struct Part {
  const char* name;
  const char* picture;
  eng::Vec2 centre;
  eng::Size box;
};
constexpr Part kShade{"gateShade", "parentalGate/shade.png", {480, 320}, {960, 640}};
constexpr Part kPanel{"gatePanel", "parentalGate/panel.png", {480, 540}, {640, 130}};
// Two stars 660 px apart: two hands, or a thumb and a finger spread wide.
constexpr Part kMarks[2] = {{"gateMarkLeft", "parentalGate/star.png", {150, 280}, {150, 150}},
                            {"gateMarkRight", "parentalGate/star.png", {810, 280}, {150, 150}}};
constexpr Part kProgress{"gateProgress", "parentalGate/progress.png", {480, 110}, {400, 24}};
constexpr Part kCancel{"gateCancel", "parentalGate/cancel.png", {895, 575}, {90, 90}};

constexpr int kLocalZ = 1000;       // over every screen and overlay of the stage
constexpr float kGlobalZ = 30;      // drawn over them all, and hearing touches first
constexpr int kKeyPriority = 4;     // after the exit menu's listener, which leaves the back key to this check
constexpr std::uint8_t kShadeOpacity = 200;
constexpr eng::Color3 kHeld{150, 255, 150};
constexpr eng::Color3 kFree{255, 255, 255};
constexpr int kHoldTag = 0x6a7e;

// The touch tests use these fixed boxes, not the pictures' own bounds. The cancel box, 90 x 90
// around (895, 575), spans x 850 to 940 and y 530 to 620.
eng::Rect boxOf(const Part& p) {
  return {p.centre.x - p.box.width / 2, p.centre.y - p.box.height / 2, p.box.width, p.box.height};
}

eng::Picture* addPart(eng::Node* layer, const Part& p, int z) {
  eng::Picture* picture = eng::Picture::create(p.picture);
  const eng::Size own = picture->contentSize();
  // Each axis is scaled on its own, so a 320 x 130 picture in the 640 x 130 panel box gets 2 and
  // 1. A side of zero keeps scale 1 instead of dividing by zero.
  picture->setScale(own.width > 0 ? p.box.width / own.width : 1, own.height > 0 ? p.box.height / own.height : 1);
  picture->setPosition(p.centre);
  layer->addChild(picture, z, p.name);
  return picture;
}

const char* outcomeName(ParentalGate::Outcome o) {
  switch (o) {
    case ParentalGate::Outcome::Passed: return "passed";
    case ParentalGate::Outcome::Failed: return "failed";
    case ParentalGate::Outcome::Cancelled: return "cancelled";
    case ParentalGate::Outcome::BackKey: return "closed by the back key";
    case ParentalGate::Outcome::TimedOut: return "timed out";
  }
  return "?";
}

// One check at a time: a second link asked for while one shows is dropped.
ParentalGate* showing = nullptr;

}  // namespace

bool ParentalGate::on() {
  return eng::launchConfig().parentalGate || eng::Settings::instance().getBool(keys::parentalGate, false);
}

void ParentalGate::install() {
  // The switch is read again for each link, so a changed setting counts from the next link on
  // without installing the guard anew.
  eng::UrlOpener::shared().setGuard([](const std::string& address, std::function<void()> proceed) {
    if (!on()) {
      proceed();
      return;
    }
    ask(address, std::move(proceed));
  });
}

// Returns null when the link is dropped; the continuation is then destroyed without being called.
ParentalGate* ParentalGate::ask(const std::string& address, std::function<void()> proceed) {
  eng::Stage* stage = eng::Engine::instance().runningStage();
  if (showing || !stage) {
    eng::log("parental gate: %s not opened (%s)", address.c_str(), showing ? "a check is showing" : "no screen");
    return nullptr;
  }
  ParentalGate* gate = eng::makeObject<ParentalGate>(address, std::move(proceed));
  if (gate) stage->addChild(gate, kLocalZ, "parentalGate");
  return gate;
}

ParentalGate::~ParentalGate() {
  // Cleared only by the check that set it, so destroying one whose init() stopped early leaves
  // another's claim alone.
  if (showing == this) showing = nullptr;
  touchhold::release(this);
  eng::InputRouter::instance().remove(touchListenerId_);
  eng::InputRouter::instance().remove(keyListenerId_);
}

bool ParentalGate::init(const std::string& address, std::function<void()> proceed) {
  if (!Screen::init()) return false;
  setName("ParentalGate");
  setGlobalZOrder(kGlobalZ);
  address_ = address;
  proceed_ = std::move(proceed);
  showing = this;
  touchhold::take(this);

  addPart(this, kShade, 0)->setOpacity(kShadeOpacity);
  addPart(this, kPanel, 1);
  for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i] = addPart(this, kMarks[i], 2);
  progress_ = addPart(this, kProgress, 2);
  // Anchored at its left edge, x = 480 - 200 = 280, the bar grows to the right as its x scale
  // rises from 0.
  progress_->setAnchor({0, 0.5f});
  progress_->setPosition(kProgress.centre.x - kProgress.box.width / 2, kProgress.centre.y);
  progress_->setScaleX(0);
  addPart(this, kCancel, 3);

  eng::TouchAllAtOnceListener* touches = eng::TouchAllAtOnceListener::create();
  touches->onBegan = [this](const std::vector<eng::Touch>& t) { touchesBegan(t); };
  touches->onEnded = [this](const std::vector<eng::Touch>& t) { touchesEnded(t); };
  // A cancelled touch counts as a lifted finger; otherwise its star would stay held with no finger
  // on it.
  touches->onCancelled = [this](const std::vector<eng::Touch>& t) { touchesEnded(t); };
  touchListenerId_ = eng::InputRouter::instance().addForNode(touches, this);
  eng::KeyListener* keys = eng::KeyListener::create();
  keys->onReleased = [this](eng::KeyCode code) { keyReleased(code); };
  keyListenerId_ = eng::InputRouter::instance().addFixed(keys, kKeyPriority);

  // Carries no hold tag, so letting go of a star does not stop it. The time runs from the building
  // of the check, and a hold still unfinished when it expires is cut off.
  runAction(act::sequence({act::delay(kTimeoutSeconds), act::call([this] { finish(Outcome::TimedOut); })}));
  eng::log("parental gate: asked before opening %s", address_.c_str());
  return true;
}

// Touches are judged in order, and the first one on the cross or off the stars ends the check,
// even if the others are well placed. The hold is evaluated once after the whole batch, so two
// fingers landing together start it together.
void ParentalGate::touchesBegan(const std::vector<eng::Touch>& touches) {
  for (const eng::Touch& t : touches) {
    if (done_) return;
    const eng::Vec2 p = t.location();
    if (boxOf(kCancel).contains(p)) {
      finish(Outcome::Cancelled);
      return;
    }
    bool onMark = false;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      if (!boxOf(kMarks[i]).contains(p)) continue;
      onMark = true;
      // A negative holder means the star is free. A second finger on a held star is accepted but
      // not recorded, so the star goes free when the first finger lifts.
      if (holders_[i] < 0) holders_[i] = t.id();
    }
    // Anywhere else is a tap about: the check fails.
    if (!onMark) {
      finish(Outcome::Failed);
      return;
    }
  }
  holdChanged();
}

void ParentalGate::touchesEnded(const std::vector<eng::Touch>& touches) {
  if (done_) return;
  for (const eng::Touch& t : touches)
    for (int& holder : holders_)
      if (holder == t.id()) holder = -1;
  holdChanged();
}

// Both stars held: the bar fills over 2 s and the link opens; a star let
// go empties it again.
void ParentalGate::holdChanged() {
  const bool both = holders_[0] >= 0 && holders_[1] >= 0;
  for (std::size_t i = 0; i < marks_.size(); ++i) marks_[i]->setColor(holders_[i] >= 0 ? kHeld : kFree);
  // filling_ lets the hold start only on the change to both stars held; an extra finger on a star
  // calls this again without restarting the wait.
  if (both && !filling_) {
    filling_ = true;
    eng::Action* hold = act::sequence({act::delay(kHoldSeconds), act::call([this] { finish(Outcome::Passed); })});
    hold->setTag(kHoldTag);
    runAction(hold);
    eng::Action* fill = act::scaleTo(kHoldSeconds, 1.0f, 1.0f);
    fill->setTag(kHoldTag);
    progress_->runAction(fill);
  } else if (!both && filling_) {
    filling_ = false;
    // The delayed pass runs on this node and the bar's growth on the bar, so each has to be
    // stopped on its own node. A pass left running would open the link after a star was let go.
    stopActionsByTag(kHoldTag);
    progress_->stopActionsByTag(kHoldTag);
    progress_->setScaleX(0);
  }
}

void ParentalGate::keyReleased(eng::KeyCode code) {
  if (!done_ && (code == eng::KeyCode::Back || code == eng::KeyCode::Backspace)) finish(Outcome::BackKey);
}

// Only the first outcome counts: done_ is set before anything else, so a later timeout, key or
// touch changes nothing. The listeners and pending actions go at once, while the hold on the
// touches stays until the delayed step below.
void ParentalGate::finish(Outcome outcome) {
  if (done_) return;
  done_ = true;
  eng::log("parental gate: %s for %s", outcomeName(outcome), address_.c_str());
  setVisible(false);
  stopAllActions();
  eng::InputRouter::instance().remove(touchListenerId_);
  eng::InputRouter::instance().remove(keyListenerId_);
  if (outcome == Outcome::Passed && proceed_) proceed_();
  // The touches go back to the screen from the next frame on: the touch
  // that ended the check reaches nothing under it.
  eng::Node* stage = parent();
  // Without a parent nothing can run the delayed step; the destructor then gives the touches back.
  if (!stage) return;
  // Run by the stage, because this node's own actions have just been stopped and the step removes
  // this node from its parent.
  stage->runAction(act::sequence({act::delay(0), act::call([this] {
                                    touchhold::release(this);
                                    removeFromParent();
                                  })}));
}
