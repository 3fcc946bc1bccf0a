/*
 * Turns one loaded scene file into a touchable activity picker and carries a touch through to a
 * change of scene. init loads the nodes and leaves their timelines paused except the octopus's;
 * onEnter then adds the trail and the home picture, which the touch handlers use without a null
 * check, so it has to run before a touch arrives. openingSequence starts the clouds, title and
 * mermaid. A touch that hits home or an activity button shuts down input, actions and effects
 * before the next scene is created; other accepted touches just drag the trail.
 */
#include "game/screens/selection_scene.h"

#include <string>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "game/screens/activity_scenes.h"
#include "game/screens/main_menu.h"

namespace act = eng::act;
using eng::SceneFile;

namespace {
constexpr const char* kFile = "Selection.csb";
}  // namespace

eng::Stage* GamePlaySceneSelection::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlaySceneSelection::create());
  return scene;
}

GamePlaySceneSelection* GamePlaySceneSelection::create() { return eng::makeObject<GamePlaySceneSelection>(); }

bool GamePlaySceneSelection::init() {
  if (!Screen::init()) return false;
  eng::Engine::instance().purgeImageCache();
  eng::InputRouter::instance().setAccelerometerEnabled(true);

  auto* listener = eng::TouchOneByOneListener::create();
  listener->setSwallowTouches(true);
  listener->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  listener->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  listener->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  // A cancelled touch is handled as a lifted one, so the trail stops in that case as well.
  listener->onCancelled = [this](const eng::Touch& t) { onTouchEnded(t); };
  eng::InputRouter::instance().addForNode(listener, this);

  // As on the main menu.
  eng::Picture* black = eng::Picture::create("black.png");
  black->setAnchor({0, 1});
  black->setPosition(0, 640);
  black->setScale(1);
  addChild(black, 20, "black");

  scene_ = SceneFile::loadNode(kFile);
  addChild(scene_, 0);
  mainTimeline_ = SceneFile::loadTimeline(kFile);
  scene_->runAction(mainTimeline_);
  mainTimeline_->gotoFrameAndPause(0);

  // Runs the timeline of another file on a child of the loaded scene. The timeline comes back
  // through the reference and the node as the result, so one call fills both members.
  auto withTimeline = [this](const char* child, const char* file, eng::Timeline*& timeline) {
    eng::Node* node = SceneFile::child(scene_, child);
    timeline = SceneFile::loadTimeline(file);
    node->runAction(timeline);
    return node;
  };
  bg_ = withTimeline("bg", "SelectionClouds.csb", cloudsTimeline_);
  cloudsTimeline_->gotoFrameAndPause(0);
  moreApps_ = SceneFile::child(scene_, "moreApps");
  // Index i holds the button named i + 1, and the same i picks kActivityScenes[i] in onTouchBegan.
  for (int i = 0; i < 4; ++i) buttons_[i] = SceneFile::child(scene_, "btn" + std::to_string(i + 1));
  title_ = withTimeline("title", "title.csb", titleTimeline_);
  titleTimeline_->gotoFrameAndPause(0);
  mermaid_ = withTimeline("mermaid", "Selection_mermaid.csb", mermaidTimeline_);
  mermaidTimeline_->gotoFrameAndPause(0);
  octupus_ = withTimeline("octupus", "Fish4.csb", octupusTimeline_);
  octupusTimeline_->play("Breathing", true);
  return true;
}

void GamePlaySceneSelection::onEnter() {
  addSoundButton(800, 50, this);
  showSoundBtn();
  enterWithPromotion(this, this);

  trail_ = eng::Emitter::create("particles/moveParticle.plist");
  trail_->setPosition(480, 320);
  addChild(trail_, 6, "trail");
  trail_->stop();
  explosion_ = eng::Emitter::create("particles/explosion.plist");
  explosion_->setPosition(480, 320);
  addChild(explosion_, 6, "explosion");
  explosion_->stop();
  home_ = eng::Picture::create("home.png");
  home_->setPosition(900, 50);
  addChild(home_, 1, "home");

  addExitMenu();
  Screen::onEnter();
}

void GamePlaySceneSelection::onEnterTransitionFinished() {
  Screen::onEnterTransitionFinished();
  stopAllEffect();
}

void GamePlaySceneSelection::openingSequence() {
  runAction(act::sequence({
      act::delay(0.5f),
      act::call([this] {
        playEffect("sounds/game-mode-choose.mp3");
        cloudsTimeline_->play("cloud", true);
        titleTimeline_->play("titleIn", false);
      }),
      act::delay(4.0f),
      act::call([this] {
        titleTimeline_->play("title", true);
        // The endless talk and breathe cycle runs as an action of its own. One round lasts 0.1 + 7
        // + 3 = 10.1 s; the first talk comes 4.6 s after the sequence starts and the next at 14.7
        // s.
        runAction(act::forever(act::sequence({
            act::delay(0.1f),
            act::call([this] { mermaidTimeline_->play("talk", false); }),
            act::delay(7.0f),
            act::call([this] { mermaidTimeline_->play("Breathing", false); }),
            act::delay(3.0f),
        })));
      }),
  }));
}

// The children of "Selection.csb" lie in its root, which sits at the
// layer's origin, so their boxes are in the layer's space.
bool GamePlaySceneSelection::onTouchBegan(const eng::Touch& touch) {
  if (!isSceneTouchEnable() || promotionBusy()) return false;
  const eng::Vec2 p = touch.locationIn(*this);
  trail_->setPosition(p);
  trail_->reset();

  // The more-apps screen opens and the tests below still run.
  if (moreApps_->boundingBox().contains(p)) openMoreApps();

  // Where the touched button leads, in the order the hit tests run: home
  // first, then the activities by number.
  SceneFactory target = nullptr;
  if (home_->boundingBox().contains(p)) {
    target = &MainMenu::createScene;
  } else {
    // The loop ends at the first button hit, so where boxes overlap the lower number wins.
    for (int i = 0; i < 4 && !target; ++i)
      if (buttons_[i]->boundingBox().contains(p)) target = kActivityScenes[i];
  }
  if (!target) return true;

  // Effects are stopped before the selection sound plays, or it would be cut off too.
  // stopAllActions also ends the mermaid's endless cycle.
  eng::InputRouter::instance().removeAll();
  stopAllActions();
  stopAllEffect();
  playEffect("sounds/selection.mp3");
  runScene(target());
  return false;
}

void GamePlaySceneSelection::onTouchMoved(const eng::Touch& touch) { trail_->setPosition(touch.locationIn(*this)); }

void GamePlaySceneSelection::onTouchEnded(const eng::Touch&) { trail_->stop(); }
