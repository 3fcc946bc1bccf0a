// Building the frozen fish scene and entering it.
#include "game/activities/freeze/freeze_scene.h"

#include <string>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/particles/emitter.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/promotion/big_banner_promotion.h"
#include "game/promotion/exit_menu.h"

namespace act = eng::act;
using eng::SceneFile;

namespace {
// Draw order. The scene file's root goes in at 0, so the buttons at 1 lie over it, and the black
// picture at 20 lies over them. kMoreGameZ is set on a child of root_, so it orders that node
// among root_'s children and not against the layer's own.
constexpr int kBlackZ = 20;
constexpr int kExplosionZ = 5;
constexpr int kTrailZ = 6;
constexpr int kHandZ = 7;
constexpr int kMoreGameZ = 5;
constexpr int kButtonZ = 1;
constexpr eng::Vec2 kHomeButton{154.9f, 39};
constexpr eng::Vec2 kNextButton{235.75f, 39};
constexpr eng::Vec2 kSoundButton{681.28f, 39};

// Builds the content's 1-based names: "btn" and 3 give "btn3".
std::string numbered(const char* name, int n) { return name + std::to_string(n); }
}  // namespace

eng::Stage* GamePlaySceneFreeze::createScene() {
  eng::PhysicsStage* scene = eng::PhysicsStage::create();
  // The layer is handed the world of the stage that holds it, so world_ refers to the same physics
  // world the layer lives in.
  scene->addChild(GamePlaySceneFreeze::create(scene->world()));
  return scene;
}

GamePlaySceneFreeze* GamePlaySceneFreeze::create(eng::PhysicsWorld* world) {
  return eng::makeObject<GamePlaySceneFreeze>(world);
}

GamePlaySceneFreeze::~GamePlaySceneFreeze() = default;

void GamePlaySceneFreeze::setPhyWorld(eng::PhysicsWorld* world) {
  world_ = world;
  activity::addEdgeBox(this);
}

bool GamePlaySceneFreeze::init(eng::PhysicsWorld* world) {
  if (!Screen::init()) return false;
  // The purge has to come before the prefetch, or it could throw away the pictures just decoded.
  eng::Engine::instance().purgeImageCache();
  // The pictures made below, decoded together (the scene file decodes its own).
  eng::ImageCache::instance().prefetch({"black.png", "home.png", "next.png", "hand-XS.png"});
  // Every flag and counter starts cleared (member initialisers).
  setPhyWorld(world);

  eng::InputRouter& input = eng::InputRouter::instance();
  auto* contacts = eng::ContactListener::create();
  contacts->onBegin = [](eng::PhysicsContact&) { return false; };
  contacts->onPreSolve = [](eng::PhysicsContact&, eng::ContactResponse&) { return true; };
  contacts->onPostSolve = [](eng::PhysicsContact&, const eng::ContactResponse&) {};
  // Without a world only the contact listener is left out; the tilt and touch listeners are still
  // registered.
  if (world_) world_->addContactListener(contacts, this);
  input.setAccelerometerEnabled(true);
  auto* tilt = eng::AccelerationListener::create();
  tilt->onAcceleration = [this](const eng::Acceleration& a) { onAcceleration(a); };
  // The callbacks hold a bare this, so both input listeners are registered for this node rather
  // than on their own.
  input.addForNode(tilt, this);
  auto* touches = eng::TouchOneByOneListener::create();
  touches->setSwallowTouches(true);
  touches->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touches->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touches->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  touches->onCancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  input.addForNode(touches, this);

  // Must be loaded before findNodes, which looks up its nodes starting from root_.
  root_ = SceneFile::loadNode("Level1.csb");
  addChild(root_, 0);

  // Hung from the top-left corner above the whole scene (a clear picture).
  eng::Picture* black = eng::Picture::create("black.png");
  black->setAnchor({0, 1});
  black->setScale(1, 1);
  black->setPosition(0, 640);
  addChild(black, kBlackZ, "black");

  particles_ = activity::addParticles(this, kExplosionZ, kTrailZ);
  findNodes();
  addButtons();
  return true;
}

// Fills the node and timeline members and puts the level in its starting state: tools and panels
// hidden, timelines parked, nothing armed. The results are used at once without a check, so each
// name must match a node in the content. The steps in the script rely on these members and do no
// lookups of their own, apart from the dust.
void GamePlaySceneFreeze::findNodes() {
  dustParticles_ = static_cast<eng::Emitter*>(SceneFile::child(root_, "dustPart"));
  dustParticles_->stop();

  // The timeline is loaded apart from the nodes of the same file and has to be run on them before
  // it can move them. Frame 0 holds the opening pose until a step plays a named part such as
  // "binIn".
  mainTimeline_ = SceneFile::loadTimeline("Level1.csb");
  root_->runAction(mainTimeline_);
  mainTimeline_->gotoFrameAndPause(0);

  moreGame_ = SceneFile::child(root_, "moreGame");
  moreGame_->setLocalZOrder(kMoreGameZ);

  mainFish_ = SceneFile::child(root_, "mainFish");
  mainFishTimeline_ = SceneFile::loadTimeline("Level1_MainFish.csb");
  // Not parked at a frame like the others; onEnterTransitionFinished starts its breathing loop.
  mainFish_->runAction(mainFishTimeline_);

  pupil_ = SceneFile::childAt(mainFish_, {"centerBone", "faceBone", "lensBone", "lens"});
  rash_ = SceneFile::childAt(mainFish_, {"centerBone", "bodyBone", "rashes"});
  rash_->setOpacity(255);
  // The eye's resting place, taken before a finger can move it.
  pupilRest_ = pupil_->position();

  droppedLitter_ = static_cast<eng::Picture*>(SceneFile::child(root_, "itemDrop"));
  tray_ = SceneFile::child(root_, "grid");
  // Names count from 1 and arrays from 0, so "btn3" becomes trayButton_[2], the button armed after
  // the litter is binned. The picture inside is called "item" under each button, so it is looked
  // up from its own button and not from the tray.
  for (int n = 1; n <= 8; ++n) {
    trayButton_[n - 1] = SceneFile::child(tray_, numbered("btn", n));
    trayItem_[n - 1] = SceneFile::child(trayButton_[n - 1], "item");
  }

  for (int n = 1; n <= 6; ++n) {
    litter_[n - 1] = SceneFile::child(root_, numbered("b", n));
    litterPickable_[n - 1] = false;
    litterHeld_[n - 1] = false;
    // Read while the litter still lies where the content placed it; once an item is dragged, this
    // is the only record of that place.
    litterRest_[n - 1] = litter_[n - 1]->position();
  }

  tick_ = SceneFile::child(root_, "tickBtn");
  tick_->setVisible(false);

  // Five blocks but only four fish: the fifth block holds the house. The check on n keeps the
  // four-element fish arrays in range, and pourJug likewise plays a fish only for blocks 1 to 4.
  for (int n = 1; n <= 5; ++n) {
    ice_[n - 1] = SceneFile::child(root_, numbered("stuck", n));
    iceTimeline_[n - 1] = SceneFile::loadTimeline(numbered("Level1_Stuck", n) + ".csb");
    ice_[n - 1]->runAction(iceTimeline_[n - 1]);
    iceTimeline_[n - 1]->gotoFrameAndPause(0);
    if (n <= 4) {
      frozenFish_[n - 1] = SceneFile::child(ice_[n - 1], numbered("fish", n));
      fishTimeline_[n - 1] = SceneFile::loadTimeline(numbered("Level1_Fish", n) + ".csb");
      frozenFish_[n - 1]->runAction(fishTimeline_[n - 1]);
      fishTimeline_[n - 1]->gotoFrameAndPause(0);
    }
  }

  // The house, its glue, nail spots and paint are all children of this block, so steps 14 to 18
  // animate them through iceTimeline_[4].
  eng::Node* block5 = ice_[4];
  paintParticles_ = static_cast<eng::Emitter*>(SceneFile::child(block5, "paintPart"));
  paintParticles_->stop();
  house_ = SceneFile::child(block5, "house");
  housePaint_ = SceneFile::child(block5, "house1");
  // The painted house starts fully clear over the plain one; paintDone leaves it at 255.
  housePaint_->setOpacity(0);
  glue_ = SceneFile::child(block5, "glue");

  panel_ = SceneFile::child(root_, "warmWater");
  panelTimeline_ = SceneFile::loadTimeline("Level1_WarmWater.csb");
  panel_->runAction(panelTimeline_);
  panelTimeline_->gotoFrameAndPause(0);
  panel_->setVisible(false);
  switchOn_ = SceneFile::child(panel_, "on");
  switchOn_->setVisible(false);
  switchOff_ = SceneFile::child(panel_, "off");
  switchOff_->setVisible(false);
  bowl_ = SceneFile::child(panel_, "bowl");
  jug_ = SceneFile::child(panel_, "jug");

  brush_ = SceneFile::child(root_, "brush");
  // The bar must be attached before bar() is used to hide it.
  bar_.attach(SceneFile::child(root_, "bar"));
  bar_.bar()->setVisible(false);

  houseWorks_ = SceneFile::child(block5, "houseWorking");
  for (int n = 1; n <= 2; ++n) {
    nailSpot_[n - 1] = SceneFile::child(block5, numbered("dum", n));
    housePart_[n - 1] = SceneFile::child(houseWorks_, numbered("part", n));
  }

  syringe_ = SceneFile::child(root_, "sringe");
  bandage_ = SceneFile::child(root_, "bandage");
  bandage_->setOpacity(255);
  bandage_->setVisible(false);
  bandageOverlay_ = SceneFile::child(bandage_, "bandage1");
  // Clear until bandageDone sets it to 255, in the same step that takes the rash to 0.
  bandageOverlay_->setOpacity(0);

  backFishes_ = SceneFile::child(root_, "backFishes");
  backFishesTimeline_ = SceneFile::loadTimeline("backFishes.csb");
  backFishes_->runAction(backFishesTimeline_);
  backFishesTimeline_->play("move", true);

  colourPanel_ = SceneFile::child(root_, "brushGrid");
  colourPanel_->setVisible(false);
  // Swatches start both hidden and disabled, since visibility and the enabled flag are kept
  // separately. showPage sets the two together: page 1 turns on indexes 0 to 2, page 2 indexes 3
  // to 5.
  for (int n = 1; n <= 6; ++n) {
    swatch_[n - 1] = SceneFile::child(colourPanel_, numbered("br", n));
    swatch_[n - 1]->setVisible(false);
    swatchEnabled_[n - 1] = false;
  }
  for (int n = 1; n <= 2; ++n) {
    colourPage_[n - 1] = SceneFile::child(colourPanel_, numbered("gridBtn", n));
    colourPageEnabled_[n - 1] = false;
  }

  paintbrush_ = static_cast<eng::Picture*>(SceneFile::child(root_, "paintbrush"));
  paintbrush_->setVisible(false);
  // A starting picture only; chooseColour replaces it with the file numbered after the chosen
  // swatch.
  paintbrush_->setPicture("Brushes/1.png");

  homePanel_ = SceneFile::child(root_, "homeGrid");
  homePanel_->setVisible(false);
  for (int n = 1; n <= 6; ++n) {
    homeChoice_[n - 1] = SceneFile::child(homePanel_, numbered("home", n));
    homeChoice_[n - 1]->setVisible(false);
    homeChoiceEnabled_[n - 1] = false;
  }
  for (int n = 1; n <= 2; ++n) {
    homePage_[n - 1] = SceneFile::child(homePanel_, numbered("homeBtn", n));
    homePageEnabled_[n - 1] = false;
  }

  chosenHome_ = static_cast<eng::Picture*>(SceneFile::child(root_, "sweetHome"));
  chosenHome_->setVisible(false);
  // Likewise replaced by chooseHome, which also makes the node visible.
  chosenHome_->setPicture("Brushes/home/1.png");
}

void GamePlaySceneFreeze::addButtons() {
  homeButton_ = eng::Picture::create("home.png");
  homeButton_->setPosition(kHomeButton);
  addChild(homeButton_, kButtonZ, "homeButton");
  nextButton_ = eng::Picture::create("next.png");
  nextButton_->setPosition(kNextButton);
  addChild(nextButton_, kButtonZ, "nextButton");
  addSoundButton(kSoundButton, this);
}

void GamePlaySceneFreeze::onEnter() {
  enterWithPromotion(this, this);
  hand_.create(*this, this, kHandZ);
  addExitMenu();
  // Found by name, so this has to follow addExitMenu.
  exitMenu_ = static_cast<exitMenu*>(child("exitMenu"));
  Screen::onEnter();
}

void GamePlaySceneFreeze::onEnterTransitionFinished() {
  Screen::onEnterTransitionFinished();
  stopAllEffect();
  // Loops from here on, independently of mainTimeline_, which moves the fish in and out.
  mainFishTimeline_->play("Breathing", true);
}

void GamePlaySceneFreeze::openingSequence() {
  runAction(act::sequence({
      act::delay(6),
      act::call([this] {
        playEffect("sounds/rescueFish.mp3");
        activity::pulse(*this, trayButton_[0]);
        // Set together with the pulse, so the button becomes ready just when it draws attention.
        // This starts the chain: step 0 arms the switch, and each later step arms the next.
        tray1Ready_ = true;
      }),
  }));
}

void GamePlaySceneFreeze::onAcceleration(const eng::Acceleration&) {}
