// The octopus scene: what it builds, its entry and its opening.
#include "game/activities/octopus/octopus_scene.h"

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

namespace act = eng::act;
using eng::SceneFile;

// --- building ------------------------------------------------------------------------

eng::Stage* GamePlaySceneOctupusStuck::createScene() {
  // The stage is made first because the layer takes the stage's physics world when it is created.
  eng::PhysicsStage* scene = eng::PhysicsStage::create();
  scene->addChild(GamePlaySceneOctupusStuck::create(scene->world()));
  return scene;
}

GamePlaySceneOctupusStuck* GamePlaySceneOctupusStuck::create(eng::PhysicsWorld* world) {
  return eng::makeObject<GamePlaySceneOctupusStuck>(world);
}

void GamePlaySceneOctupusStuck::setPhyWorld(eng::PhysicsWorld* world) {
  world_ = world;
  activity::addEdgeBox(this);
}

// Order matters here: the scene tree and its timeline have to exist before findNodes looks
// anything up. When the base class fails, init gives up before anything is built.
bool GamePlaySceneOctupusStuck::init(eng::PhysicsWorld* world) {
  if (!Screen::init()) return false;
  // The purge has to come before the prefetch; the other way round it would throw away the
  // pictures just decoded.
  eng::Engine::instance().purgeImageCache();
  // The pictures made below, decoded together (the scene file decodes its own).
  eng::ImageCache::instance().prefetch({"black.png", "home.png", "next.png", "hand-XS.png"});

  // Hung from the top-left corner above the whole scene.
  eng::Picture* black = eng::Picture::create("black.png");
  black->setAnchor({0, 1});
  black->setScale(1);
  black->setPosition(0, 640);
  // Order 20 keeps the cover over the scene tree at 0 and the buttons at 1.
  addChild(black, 20, "black");

  setPhyWorld(world);
  eng::ContactListener* contact = eng::ContactListener::create();
  // None of the three contact callbacks touches the scene's state: begin answers false and
  // pre-solve true for every pair.
  contact->onBegin = [](eng::PhysicsContact&) { return false; };
  contact->onPreSolve = [](eng::PhysicsContact&, eng::ContactResponse&) { return true; };
  contact->onPostSolve = [](eng::PhysicsContact&, const eng::ContactResponse&) {};
  if (world_) world_->addContactListener(contact, this);
  eng::InputRouter& input = eng::InputRouter::instance();
  input.setAccelerometerEnabled(true);
  eng::AccelerationListener* tilt = eng::AccelerationListener::create();
  // This callback and the touch ones below capture the layer itself, so the listeners are
  // registered for this node and must not outlive it.
  tilt->onAcceleration = [this](const eng::Acceleration& a) { onAcceleration(a); };
  input.addForNode(tilt, this);
  eng::TouchOneByOneListener* touch = eng::TouchOneByOneListener::create();
  touch->setSwallowTouches(true);
  touch->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touch->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touch->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  touch->onCancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  input.addForNode(touch, this);

  root_ = SceneFile::loadNode("Level2.csb");
  addChild(root_, 0);
  particles_ = activity::addParticles(this, 5, 6);
  mainTimeline_ = SceneFile::loadTimeline("Level2.csb");
  root_->runAction(mainTimeline_);
  // Holds the opening pose until openingSequence plays "gridIn".
  mainTimeline_->gotoFrameAndPause(0);
  findNodes();

  // The buttons are children of the layer, not of root_, so they are tested with the touch in the
  // layer's space. Home, sound and next share x 47.97, at y 304.09, 220.4 and 138.64.
  homeButton_ = eng::Picture::create("home.png");
  homeButton_->setPosition(47.97f, 304.09f);
  addChild(homeButton_, 1, "homeButton");
  nextButton_ = eng::Picture::create("next.png");
  nextButton_->setPosition(47.97f, 138.64f);
  addChild(nextButton_, 1, "nextButton");
  addSoundButton(47.97f, 220.4f, this);
  return true;
}

// Containers are fetched before their children: octopus_ before the pupil, panel_ before the
// second tray, plantWorks_ before the plants. Results are used at once, so every name here must
// exist in the scene files.
void GamePlaySceneOctupusStuck::findNodes() {
  moreGame_ = SceneFile::child(root_, "moreGame");
  // Order 5 counts among root_'s own children, not among the layer's.
  moreGame_->setLocalZOrder(5);
  octopus_ = SceneFile::child(root_, "octupus");
  octopusTimeline_ = SceneFile::loadTimeline("Level2_Octupus.csb");
  octopus_->runAction(octopusTimeline_);

  pupil_ = SceneFile::childAt(octopus_, {"centerBone", "eyeBroBone", "lens"});
  // Read before "Breathing" starts, and given in the space of the pupil's parent bone.
  pupilRest_ = pupil_->position();
  rash_ = SceneFile::childAt(octopus_, {"centerBone", "rashes"});
  rash_->setVisible(false);

  tray1_ = SceneFile::child(root_, "grid");
  for (int n = 0; n < 4; ++n) {
    // Names count from 1 and slots from 0, so slot 0 holds "btn1" and belongs to tray1Ready_[0].
    tray1Buttons_[n] = SceneFile::child(tray1_, "btn" + std::to_string(n + 1));
    tray1Items_[n] = SceneFile::child(tray1Buttons_[n], "item");
  }

  door_ = SceneFile::child(root_, "door");
  repairedDoor_ = SceneFile::child(root_, "door1");
  repairedDoor_->setVisible(false);
  syringe_ = SceneFile::child(root_, "sringe");
  spoon_ = SceneFile::child(root_, "spoon");
  syrup_ = SceneFile::child(root_, "syrup");
  bandage_ = SceneFile::child(root_, "bandage");
  bandage_->setVisible(false);
  scissors_ = SceneFile::child(root_, "scessor");
  scissors_->setVisible(false);
  bandageTarget_ = SceneFile::child(root_, "dummyBandage");
  spoonTarget_ = SceneFile::child(root_, "spoonDummy");
  bar_.attach(SceneFile::child(root_, "bar"));
  bar_.bar()->setVisible(false);

  backFishes_ = SceneFile::child(root_, "backFishes");
  backFishesTimeline_ = SceneFile::loadTimeline("backFishes.csb");
  backFishes_->runAction(backFishesTimeline_);
  backFishesTimeline_->play("move", true);

  // This "Level2" is a node inside root_, not the whole of "Level2.csb". It has a timeline of its
  // own, so it can move while mainTimeline_ plays something else.
  panel_ = SceneFile::child(root_, "Level2");
  panelTimeline_ = SceneFile::loadTimeline("Level2_other1.csb");
  panel_->runAction(panelTimeline_);
  panelTimeline_->gotoFrameAndPause(0);
  panel_->setVisible(true);

  // Both trays are called "grid"; searching from panel_ instead of root_ picks the second one.
  tray2_ = SceneFile::child(panel_, "grid");
  for (int n = 0; n < 4; ++n) {
    tray2Buttons_[n] = SceneFile::child(tray2_, "btn" + std::to_string(n + 1));
    tray2Items_[n] = SceneFile::child(tray2Buttons_[n], "item");
  }
  dressing_ = SceneFile::child(panel_, "bandageAply");
  dressing_->setVisible(false);
  plantWorks_ = SceneFile::child(panel_, "plantWork");
  tick_ = SceneFile::child(panel_, "tickBtn");
  tick_->setVisible(false);
  for (int i = 0; i < kLitter; ++i) {
    litter_[i] = SceneFile::child(panel_, "b" + std::to_string(i + 1));
    // Taken after the panel is set to frame 0, in panel_'s space.
    litterRest_[i] = litter_[i]->position();
  }
  for (int n = 0; n < 2; ++n) {
    plantShadows_[n] = SceneFile::child(plantWorks_, "shadow" + std::to_string(n + 1));
    plants_[n] = SceneFile::child(plantWorks_, "plant" + std::to_string(n + 1));
    // The spots hang from panel_ but the plants from plantWorks_, so their positions are given in
    // different spaces.
    plantSpots_[n] = SceneFile::child(panel_, "dum" + std::to_string(n + 1));
  }
  // The cast is unchecked: "itemDrop" has to stay a picture in the scene file.
  droppedLitter_ = static_cast<eng::Picture*>(SceneFile::child(panel_, "itemDrop"));
  bin_ = SceneFile::child(panel_, "binBack");
  doorWorks_ = SceneFile::child(panel_, "doorWorking");
  for (int k = 0; k < 3; ++k) doorTools_[k] = SceneFile::child(doorWorks_, "tool" + std::to_string(k + 1));
  toolTarget_ = SceneFile::child(panel_, "toolDummy");
  wrench_ = SceneFile::child(panel_, "rench");
}

// --- entry -----------------------------------------------------------------------------

void GamePlaySceneOctupusStuck::onEnter() {
  enterWithPromotion(this, this);
  hand_.create(*this, this, 7);
  addExitMenu();
  Screen::onEnter();
}

void GamePlaySceneOctupusStuck::onEnterTransitionFinished() {
  Screen::onEnterTransitionFinished();
  // The old scene keeps running through the fade and may still start sounds, so they are silenced
  // only once the transition is over.
  stopAllEffect();
  octopusTimeline_->play("Breathing", true);
}

// Once the big banner is closed: 6 s, the tray comes in, and 2.3 s later the
// first tray button is armed (step 0).
void GamePlaySceneOctupusStuck::openingSequence() {
  // The first button is armed 8.3 s after the start. The sequence runs on the layer, so stopping
  // the layer's actions earlier leaves the button unarmed.
  runAction(act::sequence({
      act::delay(6),
      act::call([this] {
        playEffect("sounds/rescueFish.mp3");
        mainTimeline_->play("gridIn", false);
      }),
      act::delay(2.3f),
      act::call([this] {
        // "btn1" takes over the timeline that played "gridIn", so a shorter delay could cut the
        // tray's entrance off. The flag is set in the same callback, so the looping hint and the
        // armed button begin together.
        mainTimeline_->play("btn1", true);
        tray1Ready_[0] = true;
      }),
  }));
}

void GamePlaySceneOctupusStuck::onAcceleration(const eng::Acceleration&) {}
