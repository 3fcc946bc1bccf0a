/*
 * Puts the level-up popup over a finished activity and turns touches on its buttons into scene
 * switches. Building the layer loads the popup from its scene file, looks up the parts used later
 * and leaves the touch handler closed. The celebration then runs as one timed sequence whose last
 * step opens the handler through a shared ready flag. From there a touch leads to the main menu,
 * the same activity or the following one, chosen by the stored activity number.
 */
#include "game/completion/level_up.h"

#include "engine/action/action.h"
#include "engine/input/input_router.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "engine/ui/button_menu.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"
#include "game/screens/activity_scenes.h"
#include "game/screens/main_menu.h"

namespace act = eng::act;
using eng::SceneFile;

namespace {
constexpr const char* kMenuFile = "levelUpMenu_0.csb";
constexpr int kFirstActivity = 1;
constexpr int kLastActivity = kActivityCount;

// Guards the scene table: numbers start at 1 and entries at 0, so 0 or a number past the last
// activity must not reach the lookup.
bool isActivity(int n) { return n >= kFirstActivity && n <= kLastActivity; }
}  // namespace

LevelUp* LevelUp::createLevelUp(eng::ButtonMenu* menu, eng::Node* layer, int activity) {
  return create(menu, layer, activity);
}

LevelUp* LevelUp::create(eng::ButtonMenu* menu, eng::Node* layer, int activity) {
  return eng::makeObject<LevelUp>(menu, layer, activity);
}

bool LevelUp::init(eng::ButtonMenu* menu, eng::Node* layer, int activity) {
  if (!Screen::init()) return false;
  activity_ = activity;
  layer_ = layer;

  auto* listener = eng::TouchOneByOneListener::create();
  listener->setSwallowTouches(true);
  listener->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  eng::InputRouter::instance().addForNode(listener, this);

  ready_ = false;
  menu_ = SceneFile::loadNode(kMenuFile);
  // Null is accepted and skips this step; a menu that is given is both disabled and hidden.
  if (menu) {
    menu->setEnabled(false);
    menu->setVisible(false);
  }
  // A 960 x 640 root centred on the screen: its space is this layer's.
  menu_->setPosition(480, 320);
  menu_->setAnchor({0.5f, 0.5f});
  menu_->setScale(1.0f);
  addChild(menu_, 15);
  menu_->setGlobalZOrder(10);

  menuTimeline_ = SceneFile::loadTimeline(kMenuFile);
  menu_->runAction(menuTimeline_);

  home_ = SceneFile::child(menu_, "home");
  next_ = SceneFile::child(menu_, "next_btn");
  replay_ = SceneFile::child(menu_, "replay");
  capture_ = SceneFile::child(menu_, "capture");
  text_ = static_cast<eng::Picture*>(SceneFile::childAt(menu_, {"popup", "Text"}));
  heart0_ = static_cast<eng::Emitter*>(SceneFile::child(menu_, "heart0"));
  heart1_ = static_cast<eng::Emitter*>(SceneFile::child(menu_, "heart1"));
  star_ = static_cast<eng::Emitter*>(SceneFile::child(menu_, "star"));
  // All three emitters are silenced here, so the hearts burst only when the celebration resets
  // them.
  heart0_->stop();
  heart1_->stop();
  star_->stop();
  return true;
}

void LevelUp::showLevel() {
  runAction(act::sequence({
      act::call([this] { menuTimeline_->play("ToyRewardGiven", false); }),
      act::delay(0.33f),
      act::call([this] { heart0_->reset(); }),
      act::delay(0.15f),
      act::call([this] {
        playEffect("sounds/congratulation.mp3");
        heart1_->reset();
      }),
      act::delay(1.0f),
      act::call([this] {
        menuTimeline_->play("TextAni", true);
        // Set in the last step, so touches during the popup's entrance are dropped without a
        // sound.
        ready_ = true;
      }),
  }));
}

void LevelUp::removenextbutton() {
  // The touch handler tests visibility, so hiding the button also stops it from reacting.
  next_->setVisible(false);
  next_->setScale(0);
  capture_->setVisible(false);
  capture_->setScale(0);
  text_->setPicture("levelUp/text2.png");
}

void LevelUp::runSceneNumber(int n) {
  if (isActivity(n)) runScene(kActivityScenes[n - kFirstActivity]());
}

// The buttons' boxes are in the menu root's space, which is this layer's.
bool LevelUp::onTouchBegan(const eng::Touch& touch) {
  // The exit popup (drawn over the menu) hears the touch alone.
  if (!ready_ || touchhold::heldByOther(this)) return false;
  const eng::Vec2 p = touch.locationIn(*this);
  playEffect("sounds/selection.mp3");  // every touch while ready, hit or not

  if (home_->boundingBox().contains(p) && home_->visible()) {
    eng::Settings::instance().setInt(keys::HandPointerPosition, activity_);
    // Clearing comes before the new scene is built; the other way round, listeners registered
    // during its creation would be lost too.
    eng::InputRouter::instance().removeAll();
    runScene(MainMenu::createScene());
  } else if (replay_->boundingBox().contains(p) && replay_->visible()) {
    // Listeners go only when there is a scene to go to: a menu left
    // without them could never be touched again.
    if (isActivity(activity_)) {
      eng::InputRouter::instance().removeAll();
      runSceneNumber(activity_);
    }
  } else if (next_->boundingBox().contains(p) && next_->visible()) {
    // After activity 2 this tests 3 and goes on; after the last one the test fails and the
    // listeners stay.
    if (isActivity(activity_ + 1)) {
      eng::InputRouter::instance().removeAll();
      runSceneNumber(activity_ + 1);
    }
  }
  return false;  // never claimed
}
