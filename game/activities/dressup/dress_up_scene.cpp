/*
 * Runs a scripted scene in which each finished step arms the next. init() loads the node trees and
 * timelines and leaves the step flags clear; the touch handlers then start a step when its flag is
 * set and the finger hits its node. A step plays timelines and queues delayed callbacks through
 * runOnScene(). Those callbacks hand the script on: wear() enables the done button, done() the
 * pen, the third pen stroke the first food, and eat() the next food or, after the last,
 * completion(). The promotion-busy flag doubles as the input lock that onTouchBegan() checks, so a
 * step that sets it must also have a callback that clears it.
 */
#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/dressup/dress_up_tables.h"

#include <vector>

#include "engine/action/action.h"
#include "engine/base/fault.h"
#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/particles/emitter.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/activities/common/effects.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "game/screens/main_menu.h"

namespace act = eng::act;
using eng::SceneFile;
using eng::Vec2;

namespace {


// The item tray's three slots, in the tray's space.
constexpr Vec2 kTraySlots[3] = {{59.43f, 349.77f}, {59.43f, 235.69f}, {59.43f, 121.61f}};

// Which mouth eats each food, and whose fish timeline A reacts (-1: nobody).
struct Eater {
  // Index into mouths_. The fish below is an index into fishes_, and the reaction is the clip
  // eat() plays on that fish's timeline A.
  int mouth;
  int fish;
  const char* reaction;
};
// Indexed by food. Row 1 sends "item1" to "dummy1", and fish index 1, loaded from
// "DressUpFish2.csb", plays "ani1". For the last row only the mouth is read, because eat() leaves
// before it looks at the reaction.
constexpr Eater kEaters[GamePlayScenceDressUp::kFoods] = {
    {0, 0, "swim"}, {1, 1, "ani1"}, {0, 0, "swim"}, {1, 1, "ani1"},
    {2, -1, ""},    {2, -1, ""},    {0, 0, "swim"},
};

// eat() arms food f + 1, so the last food has to branch off first; otherwise index 7 would run
// past the seven flags.
constexpr int kLastFood = GamePlayScenceDressUp::kFoods - 1;
constexpr int kFirstFriendCategory = 4;  // categories 4 ... 6 dress the friend

// Looks up each name under the node found before it, so the chain must list the nodes from the
// outside in. An empty chain returns `from` itself.
eng::Node* follow(eng::Node* from, const std::vector<const char*>& chain) {
  for (const char* name : chain) from = SceneFile::child(from, name);
  return from;
}

// Called while init() builds the scene, so a node of the wrong type is reported with its file and
// name there, not when wear() first changes a picture.
eng::Picture* asPicture(eng::Node* node) {
  auto* picture = dynamic_cast<eng::Picture*>(node);
  if (!picture)
    eng::contentFault("scene file \"%s\": node \"%s\" is not a picture", SceneFile::fileOf(node).c_str(),
                      node->name().c_str());
  return picture;
}

// Callers differ in their base: names such as "item" and "btn" use the index from 0, while fish,
// panel and picture files use index + 1.
std::string n(int i) { return std::to_string(i); }

}  // namespace

// --- building ------------------------------------------------------------------

eng::Stage* GamePlayScenceDressUp::createScene() {
  // The stage owns the physics world, so it must exist before the layer that is given that world.
  // If no layer can be made, the stage is returned without one.
  eng::PhysicsStage* scene = eng::PhysicsStage::create();
  if (GamePlayScenceDressUp* layer = GamePlayScenceDressUp::create(scene->world())) scene->addChild(layer);
  return scene;
}

GamePlayScenceDressUp* GamePlayScenceDressUp::create(eng::PhysicsWorld* world) {
  return eng::makeObject<GamePlayScenceDressUp>(world);
}

GamePlayScenceDressUp::~GamePlayScenceDressUp() = default;

void GamePlayScenceDressUp::setPhyWorld(eng::PhysicsWorld* world) {
  world_ = world;
  activity::addEdgeBox(this);
}

// The order of the steps matters: worn parts are looked up under the fish, category buttons under
// the panels, and page buttons and small pictures under the tray, so each parent has to be found
// first.
bool GamePlayScenceDressUp::init(eng::PhysicsWorld* world) {
  // 1. The layer, an empty picture cache, the world and the listeners.
  if (!Screen::init()) return false;
  // The purge must come before the prefetch, or it would throw away the pictures just decoded.
  eng::Engine::instance().purgeImageCache();
  // The pictures made below, decoded together (the scene files decode their own).
  eng::ImageCache::instance().prefetch({"black.png", "home.png", "next.png", "camera.png"});
  setPromotionBusy(false);
  setPhyWorld(world);
  if (world_) {
    eng::ContactListener* contacts = eng::ContactListener::create();
    // No step of the script depends on a collision: begin and pre-solve answer false and
    // post-solve is empty.
    contacts->onBegin = [](eng::PhysicsContact&) { return false; };
    contacts->onPreSolve = [](eng::PhysicsContact&, eng::ContactResponse&) { return false; };
    contacts->onPostSolve = [](eng::PhysicsContact&, const eng::ContactResponse&) {};
    world_->addContactListener(contacts, this);
  }
  eng::InputRouter& input = eng::InputRouter::instance();
  input.setAccelerometerEnabled(true);
  eng::AccelerationListener* tilt = eng::AccelerationListener::create();
  tilt->onAcceleration = [this](const eng::Acceleration& a) { onAcceleration(a); };
  input.addForNode(tilt, this);
  eng::TouchOneByOneListener* touches = eng::TouchOneByOneListener::create();
  touches->setSwallowTouches(true);
  touches->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touches->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touches->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  touches->onCancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  touchListener_ = input.addForNode(touches, this);

  // 2. Every flag starts clear (the members' initialisers).

  // 3. The scene file, the black top picture and the main timeline.
  root_ = SceneFile::loadNode("DressUp.csb");
  root_->setPosition(480, 320);
  root_->setAnchor({0.5f, 0.5f});
  addChild(root_, 0);
  eng::Picture* black = eng::Picture::create("black.png");
  // Anchored by its top left corner at (0, 640), so the picture hangs down from that point
  // whatever its size.
  black->setAnchor({0, 1});
  black->setScale(1, 1);
  black->setPosition(0, 640);
  addChild(black, 20, "black");
  mainTimeline_ = SceneFile::loadTimeline("DressUp.csb");
  root_->runAction(mainTimeline_);
  // Paused at frame 0, the timeline holds its first pose until a step plays a named clip. The
  // other timelines below are prepared the same way.
  mainTimeline_->gotoFrameAndPause(0);

  // 4. The sea, the hand that shows where a picture goes, the table.
  background_ = SceneFile::child(root_, "backBg");
  backgroundTimeline_ = SceneFile::loadTimeline("DressUpBackBg.csb");
  background_->runAction(backgroundTimeline_);
  backgroundTimeline_->gotoFrameAndPause(0);
  backgroundTimeline_->play("lightAni", true);
  handBackground_ = SceneFile::child(root_, "HandPointerBg");
  handTimeline_ = SceneFile::loadTimeline("DressupHandindication.csb");
  handBackground_->runAction(handTimeline_);
  handTimeline_->gotoFrameAndPause(0);
  eatingBackground_ = SceneFile::child(root_, "EatingBg");
  eatingTimeline_ = SceneFile::loadTimeline("DressUpEating.csb");
  eatingBackground_->runAction(eatingTimeline_);
  eatingTimeline_->gotoFrameAndPause(0);

  // 5. The foods where they rest, and the three mouths.
  for (int f = 0; f < kFoods; ++f) {
    foods_[f] = SceneFile::child(eatingBackground_, "item" + n(f));
    // Recorded before any drag can move the food; onTouchEnded() sends a dropped food back to this
    // point.
    foodRest_[f] = foods_[f]->position();
    if (f < kMouths) mouths_[f] = SceneFile::child(eatingBackground_, "dummy" + n(f));
  }
  currentFood_ = 0;

  // 6. The letter and its pen.
  letterBackground_ = SceneFile::child(root_, "letterBg");
  letterTimeline_ = SceneFile::loadTimeline("DressUpletterWritiing.csb");
  letterBackground_->runAction(letterTimeline_);
  letterTimeline_->gotoFrameAndPause(0);
  pen_ = SceneFile::child(letterBackground_, "pen");

  // 7. The four fish, each with two timelines; the two wardrobe panels.
  for (int i = 0; i < 4; ++i) {
    const std::string file = "DressUpFish" + n(i + 1) + ".csb";
    fishes_[i] = SceneFile::child(root_, "Fish" + n(i + 1));
    // Both timelines come from one file but run separately. A carries the breathing loop and the
    // meal reactions, B the short reactions in wear(), so dressing does not replace the loop on A.
    fishTimelinesA_[i] = SceneFile::loadTimeline(file);
    fishTimelinesB_[i] = SceneFile::loadTimeline(file);
    fishes_[i]->runAction(fishTimelinesA_[i]);
    fishes_[i]->runAction(fishTimelinesB_[i]);
    fishTimelinesA_[i]->gotoFrameAndPause(0);
    fishTimelinesB_[i]->gotoFrameAndPause(0);
    fishTimelinesA_[i]->play("Breathing", true);
    if (i < 2) {
      panels_[i] = SceneFile::child(root_, "ButtonBg" + n(i + 1));
      panelTimelines_[i] = SceneFile::loadTimeline("DressUpButtonGirl" + n(i + 1) + ".csb");
      panels_[i]->runAction(panelTimelines_[i]);
      panelTimelines_[i]->gotoFrameAndPause(0);
      panelButtons_[i] = SceneFile::child(root_, "GirlBtn" + n(i + 1));
    }
  }

  // 8. The tray, the done button, more games, the picked picture, the targets.
  tray_ = SceneFile::child(root_, "grid");
  for (int i = 0; i < 2; ++i) pageButtons_[i] = SceneFile::child(tray_, "girdbtn" + n(i + 1));
  doneButton_ = SceneFile::child(root_, "donebtn");
  doneEnabled_ = false;
  moreGames_ = SceneFile::child(root_, "moreGame");
  moreGames_->setLocalZOrder(5);
  pickedPicture_ = asPicture(SceneFile::child(root_, "itemMove"));
  // One target per category; onTouchMoved() compares the dragged picture only with the target of
  // the category whose tray was opened.
  for (int c = 0; c < kCategories; ++c) dropTargets_[c] = SceneFile::child(root_, "applyitem" + n(c));
  itemPicked_ = itemHeld_ = false;

  // 9. The category buttons on their panels; the worn parts and tail pieces.
  for (int c = 0; c < kCategories; ++c)
    categoryButtons_[c] = SceneFile::child(panels_[c < kFirstFriendCategory ? 0 : 1], "btn" + n(c));
  for (int c = 0; c < kCategories; ++c)
    wornParts_[c] = asPicture(follow(fishes_[dressup::kWornParts[c].fish], dressup::kWornParts[c].chain));
  // The eight tail pieces share this stem, so it is looked up once and the chains in kTailChains
  // continue from it.
  eng::Node* lowerDress = SceneFile::childAt(fishes_[0], {"centerBone", "bodyBone", "lowerDressBone"});
  for (int j = 0; j < kTailParts; ++j) tailParts_[j] = asPicture(follow(lowerDress, dressup::kTailChains[j]));

  // 10. The tray's 42 small pictures: seven categories, two pages of three.
  categoriesBuilt_ = kCategories;
  pagesPerCategory_ = 2;
  picturesPerPage_ = 3;
  // Tray and worn pictures share folder and number. For category 2 and picture 4 the tray shows
  // "MerMaidDressUp/Applieditem3/Small/5.png" and wear() loads
  // "MerMaidDressUp/Applieditem3/5.png".
  for (int c = 0; c < categoriesBuilt_; ++c) categoryFolders_[c] = "MerMaidDressUp/Applieditem" + n(c + 1) + "/";
  auto trayFile = [this](int c, int k) { return categoryFolders_[c] + "Small/" + n(k + 1) + ".png"; };
  std::vector<eng::Picture::Named> named;  // decoded when the tray first shows them
  for (int c = 0; c < categoriesBuilt_; ++c)
    for (int k = 0; k < pagesPerCategory_ * picturesPerPage_; ++k)
      named.push_back({trayFile(c, k), "tray" + n(c) + "_" + n(k)});
  const std::vector<eng::Picture*> trayPictures = eng::Picture::createOutOfSight(named);
  for (int c = 0; c < categoriesBuilt_; ++c)
    for (int p = 0; p < pagesPerCategory_; ++p)
      for (int s = 0; s < picturesPerPage_; ++s) {
        // Numbers the picture across the pages of its category; the flat list was filled in the
        // same order. Category 2, page 1, slot 0 gives k = 3 and list index 2 * 2 * 3 + 3 = 15.
        const int k = picturesPerPage_ * p + s;
        eng::Picture* picture = trayPictures[std::size_t(c * pagesPerCategory_ * picturesPerPage_ + k)];
        // Pictures of different categories and pages lie on the same three slots, so visibility
        // alone decides which one is seen.
        picture->setPosition(kTraySlots[s]);
        tray_->addChild(picture, 2);
        picture->setTag(k);
        trayPictures_[c][p][s] = picture;
      }

  // 11.
  LoadButton();
  return true;
}

void GamePlayScenceDressUp::LoadButton() {
  cameraButton_ = eng::Picture::create("camera.png");
  cameraButton_->setPosition(200, 40);
  addChild(cameraButton_, 1, "cameraButton");
  nextButton_ = eng::Picture::create("next.png");
  nextButton_->setPosition(200, 40);
  addChild(nextButton_, 1, "nextButton");
  // It shares the camera button's position; at scale 0 it covers nothing there.
  nextButton_->setScale(0);
  homeButton_ = eng::Picture::create("home.png");
  homeButton_->setPosition(40, 40);
  addChild(homeButton_, 1, "homeButton");
  addSoundButton(120, 40, this);

  endParticles_ = eng::Emitter::create("particles/DressUpEnd.plist");
  endParticles_->setPosition(480, 30);
  addChild(endParticles_, 5, "endParticles");
  // The emitters are stopped as soon as they are added; reset() starts a burst when a step or a
  // touch needs one.
  endParticles_->stop();
  touchTrail_ = eng::Emitter::create("particles/tinyExp.plist");
  touchTrail_->setPosition(480, 320);
  addChild(touchTrail_, 6, "touchTrail");
  touchTrail_->stop();
  spareTrail_ = eng::Emitter::create("particles/moveParticle.plist");
  spareTrail_->setPosition(480, 320);
  addChild(spareTrail_, 6, "spareTrail");
  spareTrail_->stop();

  snapshot_.build(this, *this, true, [this] { setCaptureHiddenNodesVisible(true); });
}

// --- entry and opening -----------------------------------------------------------

void GamePlayScenceDressUp::onEnter() {
  enterWithPromotion(this, this);
  addExitMenu();
  Screen::onEnter();
}

void GamePlayScenceDressUp::onEnterTransitionFinished() {
  // Not passed on to the children. Touches stay ignored until the big
  // banner has closed (promotion busy).
  runOnScene({
      act::delay(1),
      act::call([this] { panelTimelines_[0]->play("BUttonComing", false); }),
      act::delay(1.5f),
      act::call([this] {
        panelTimelines_[0]->play("ButtonAni", true);
        categoryEnabled_.fill(true);
        // Button 0 stays off because its panel is already in. At most one panel button is live at
        // a time, and switchPanel() keeps to that.
        panelButtonEnabled_[1] = true;
      }),
  });
}

// --- dressing ----------------------------------------------------------------------

void GamePlayScenceDressUp::gridFun() {
  // Hiding everything first means a change of category or page needs no record of what was shown
  // before.
  for (int c = 0; c < categoriesBuilt_; ++c)
    for (int p = 0; p < pagesPerCategory_; ++p)
      for (int s = 0; s < picturesPerPage_; ++s) trayPictures_[c][p][s]->setVisible(false);
  for (int s = 0; s < picturesPerPage_; ++s) {
    stopAllEffect();
    trayPictures_[trayCategory_][trayPage_][s]->setVisible(true);
  }
}

// trayOpen_ is left as it is. The picture test in onTouchBegan() also asks whether a picture is
// visible, and after this none is.
void GamePlayScenceDressUp::gridFunOut() {
  for (int c = 0; c < categoriesBuilt_; ++c)
    for (int p = 0; p < pagesPerCategory_; ++p)
      for (int s = 0; s < picturesPerPage_; ++s) trayPictures_[c][p][s]->setVisible(false);
  tray_->setVisible(false);
}

// Slides panel k in and the other one out, with touches locked for the two seconds this takes.
void GamePlayScenceDressUp::switchPanel(int k) {
  const int other = 1 - k;
  playEffect("sounds/selection.mp3");
  currentPanel_ = k;
  setPromotionBusy(true);
  gridFunOut();
  panelTimelines_[k]->play("BUttonComing", false);
  panelTimelines_[other]->play("ButtonOut", false);
  // A category is live when its side matches the panel: k = 0 enables 0 to 3, k = 1 enables 4 to
  // 6.
  for (int c = 0; c < kCategories; ++c) categoryEnabled_[c] = (c >= kFirstFriendCategory) == (k == 1);
  runOnScene({
      act::delay(2),
      act::call([this, k, other] {
        setPromotionBusy(false);
        panelTimelines_[k]->play("ButtonAni", true);
        panelButtonEnabled_[other] = true;
      }),
  });
  // Takes effect at once, while the other button comes back in the callback two seconds later, so
  // neither is live during the slide.
  panelButtonEnabled_[k] = false;
}

// trayPage_ is not reset, so a category opens on the page that was last shown.
void GamePlayScenceDressUp::openCategory(int c) {
  trayCategory_ = c;
  tray_->setVisible(true);
  // Must run before the selection sound, because gridFun() stops all running effects and would cut
  // it off.
  gridFun();
  playEffect("sounds/selection.mp3");
  trayOpen_ = true;
}

// `k` counts across both pages, 0 to 5, and `at` is the finger's place in the layer's space.
// Setting itemHeld_ here lets the same touch go on as the drag.
void GamePlayScenceDressUp::chooseTrayPicture(int k, Vec2 at) {
  const int c = trayCategory_;
  trayOpen_ = false;
  selectedPicture_ = k;
  pickedPicture_->setPicture(categoryFolders_[c] + "Small/" + n(k + 1) + ".png");
  pickedPicture_->setPosition(at);
  pickedPicture_->setVisible(true);
  itemPicked_ = itemHeld_ = true;
  // The hint loops until "HandEmpty" replaces it, either in wear() or when the finger lifts
  // without reaching the target.
  handTimeline_->play("HandAni" + n(c), true);
  gridFunOut();
}

void GamePlayScenceDressUp::wear(int c) {
  const int k = selectedPicture_;
  handTimeline_->play("HandEmpty" + n(c), false);
  setPromotionBusy(true);
  // Cleared at once because the finger is still down: the next move would otherwise dress the
  // character again, and lifting would be handled as a missed drop.
  itemPicked_ = itemHeld_ = false;
  pickedPicture_->setVisible(false);
  wornParts_[c]->setPicture(categoryFolders_[c] + n(k + 1) + ".png");
  wornParts_[c]->setVisible(true);
  // The tail is also made of eight separate pieces, which must change with it. Picture k = 2 loads
  // "MerMaidDressUp/Tail/3/1.png" to "MerMaidDressUp/Tail/3/8.png".
  if (c == 1) {
    for (int j = 0; j < kTailParts; ++j)
      tailParts_[j]->setPicture("MerMaidDressUp/Tail/" + n(k + 1) + "/" + n(j + 1) + ".png");
    fishTimelinesB_[0]->play("swim", false);
  } else if (c < kFirstFriendCategory) {
    fishTimelinesB_[0]->play("talk", false);
  } else {
    fishTimelinesB_[1]->play("ani1", false);
  }
  playEffect("sounds/Dressmove.mp3");
  runOnScene({
      act::delay(1),
      act::call([this] {
        activity::cheer(*this);
        endParticles_->reset();
        setPromotionBusy(false);
        doneButton_->setVisible(true);
        // The touch test asks for both this flag and visibility. Later items repeat the two
        // settings without changing anything.
        doneEnabled_ = true;
      }),
  });
}

// Ends the dressing for good: categories, panel buttons and tray are shut at once, and the letter
// is brought in over the next six seconds (1 + 2 + 2 + 1).
void GamePlayScenceDressUp::done() {
  playEffect("sounds/selection.mp3");
  setPromotionBusy(true);
  doneButton_->setScale(0);
  categoryEnabled_.fill(false);
  pickedPicture_->setVisible(false);
  itemPicked_ = itemHeld_ = false;
  // An open tray closes with the wardrobe: left open, its pictures would
  // stay live through the letter and the meal.
  gridFunOut();
  trayOpen_ = false;
  nextButton_->setScale(0);
  panelButtonEnabled_.fill(false);
  panelTimelines_[currentPanel_]->play("ButtonOut", false);
  mainTimeline_->play("ButtonOut", false);
  runOnScene({
      act::delay(1),
      act::call([this] { endParticles_->reset(); }),
      act::delay(2),
      act::call([this] { letterBackground_->runAction(act::fadeIn(2)); }),
      act::delay(2),
      act::call([this] { letterTimeline_->play("PenComing", false); }),
      act::delay(1),
      act::call([this] {
        letterTimeline_->play("PenAni0", true);
        // The lock opens in the same callback that enables the pen, so the letter is already in
        // place when touches count again.
        setPromotionBusy(false);
        penEnabled_ = true;
      }),
  });
  doneEnabled_ = false;
}

// --- letter ------------------------------------------------------------------------

void GamePlayScenceDressUp::penStroke() {
  // Copied because the callbacks below still need the number of this stroke; penStrokes_ itself
  // moves on only in the last of them.
  const int k = penStrokes_;
  letterTimeline_->pause();
  letterTimeline_->play("PenWriting" + n(k), false);
  // This flag, not the busy lock, blocks a second tap on the pen, so the home and camera buttons
  // keep answering while it writes.
  penEnabled_ = false;
  runOnScene({
      act::delay(0.5f),
      act::call([this] { playEffect("sounds/PencilSounds.mp3", true); }),
      act::delay(3),
      act::call([this] {
        // The pencil sound was started as a loop and runs until stopped. The cheer comes
        // afterwards so that it is not silenced as well.
        stopAllEffect();
        activity::cheer(*this);
      }),
      act::delay(1),
      act::call([this] { endParticles_->reset(); }),
      act::delay(1),
      act::call([this, k] {
        // k runs 0, 1, 2, so this is the third line. The pen stays disabled, and after 1 + 2 + 3 +
        // 2 = 8 seconds the table is in and food 0 is armed.
        if (k == 2) {
          runOnScene({
              act::delay(1),
              act::call([this] { letterBackground_->runAction(act::fadeOut(2)); }),
              act::delay(2),
              act::call([this] { mainTimeline_->play("FishComeMore", false); }),
              act::delay(3),
              act::call([this] { mainTimeline_->play("EatingTableCome", false); }),
              act::delay(2),
              act::call([this] {
                eatingTimeline_->play("EatingAni0", true);
                foodReady_[0] = true;
              }),
          });
          return;
        }
        setPromotionBusy(false);
        penStrokes_ = k + 1;
        letterTimeline_->play("PenAni" + n(k + 1), false);
        penEnabled_ = true;
      }),
  });
}

// --- eating ------------------------------------------------------------------------

void GamePlayScenceDressUp::pickFood(int f) {
  eatingTimeline_->pause();
  eatingTimeline_->play("EatingEmpty" + n(f), false);
  // The move and end handlers look only at currentFood_, so it must name the food whose held flag
  // is set.
  currentFood_ = f;
  // foodReady_ stays set, so a food dropped short of the mouth can be picked up again.
  foodHeld_[f] = true;
}

void GamePlayScenceDressUp::eat(int f) {
  // Both flags go at once: further moves of the same finger must not feed it again, and lifting
  // must not send the food home.
  foodReady_[f] = foodHeld_[f] = false;
  eatingTimeline_->play("Eating" + n(f), false);
  if (f == kLastFood) {
    runOnScene({
        act::delay(0.5f),
        act::call([this] { playEffect("sounds/drinking.mp3", true); }),
        act::delay(4),
        act::call([this] {
          // Ends the looped drinking sound before the cheer starts; completion() follows 2.2
          // seconds later.
          stopAllEffect();
          fishTimelinesA_[0]->play("swim", false);
          activity::cheer(*this);
        }),
        act::delay(2),
        act::call([this] { setPromotionBusy(false); }),
        act::delay(0.2f),
        act::call([this] { completion(); }),
    });
    return;
  }
  playEffect("sounds/eating.mp3");
  const Eater& eater = kEaters[f];
  // Shared by both branches below. After food 0 it plays "EatingAni1" and arms food 1; the last
  // food has already returned, so f + 1 stays in range.
  auto armNext = [this, f] {
    setPromotionBusy(false);
    eatingTimeline_->play("EatingAni" + n(f + 1), true);
    foodReady_[f + 1] = true;
  };
  // Foods 4 and 5 have no reacting fish, so only the particles and the cheer answer the bite.
  if (eater.fish < 0) {
    runOnScene({
        act::delay(1.5f),
        act::call([this] {
          endParticles_->reset();
          activity::cheer(*this);
        }),
        act::delay(2),
        act::call(armNext),
    });
    return;
  }
  // Counted from the bite, the reaction starts at 1.5 s, the next food is armed at 3.5 s and
  // breathing resumes at 5.5 s. A quick next bite can overlap that tail end, which works because
  // neighbouring rows of kEaters never name the same fish; keep this in mind when reordering them.
  eng::Timeline* reacting = fishTimelinesA_[eater.fish];
  runOnScene({
      act::delay(1.5f),
      act::call([this, reacting, eater] {
        reacting->play(eater.reaction, false);
        endParticles_->reset();
        activity::cheer(*this);
      }),
      act::delay(2),
      act::call(armNext),
      act::delay(2),
      act::call([reacting] { reacting->play("Breathing", true); }),
  });
}

void GamePlayScenceDressUp::completion() {
  // The last food's "swim" plays once, so the breathing loop has to be started again here.
  fishTimelinesA_[0]->play("Breathing", true);
  playEffect("sounds/star-particles-2.mp3");
  LevelUp* menu = LevelUp::createLevelUp(nullptr, this, 4);
  addChild(menu, 20, "levelUp");
  menu->showLevel();
  menu->removenextbutton();
  // Scaled to 0 rather than hidden, the three buttons stay out of sight even if
  // setCaptureHiddenNodesVisible(true) makes them visible again.
  nextButton_->setScale(0);
  homeButton_->setScale(0);
  cameraButton_->setScale(0);
}

// --- snapshot ----------------------------------------------------------------------

void GamePlayScenceDressUp::setCaptureHiddenNodesVisible(bool visible) {
  // The casts give the list a single element type; Picture and Node pointers mixed would not
  // compile.
  for (eng::Node* node : {static_cast<eng::Node*>(nextButton_), static_cast<eng::Node*>(homeButton_),
                          static_cast<eng::Node*>(cameraButton_), panels_[0], panels_[1], panelButtons_[0],
                          panelButtons_[1]})
    node->setVisible(visible);
  if (visible) {
    showSoundBtn();
  } else {
    hideSoundBtn();
  }
}

void GamePlayScenceDressUp::startCapture() {
  // The scene stays alive until its capture has reported back.
  eng::Retained<GamePlayScenceDressUp> self(this);
  snapshot_.startCapture(
      [this] {
        setCaptureHiddenNodesVisible(false);
        // The tray is not among the nodes shown again when the popup closes; it returns when a
        // category is next opened.
        tray_->setVisible(false);
      },
      [self](bool succeeded, const std::string& path) { self->onScreenShot(succeeded, path); });
}

void GamePlayScenceDressUp::onScreenShot(bool succeeded, const std::string& path) {
  snapshot_.onCaptured(succeeded, path);
}

// --- touches -----------------------------------------------------------------------

bool GamePlayScenceDressUp::hit(const eng::Node* node, Vec2 point) { return node->boundingBox().contains(point); }

// Bounding boxes are in the parent's space, so both nodes need the same parent. The picked picture
// and its targets hang under root_, the foods and mouths under eatingBackground_.
bool GamePlayScenceDressUp::overlap(const eng::Node* a, const eng::Node* b) {
  return a->boundingBox().intersects(b->boundingBox());
}

// Needed for the tray's children, whose boxes are in the tray's space and cannot be tested with a
// point of the layer.
Vec2 GamePlayScenceDressUp::inSpaceOf(const eng::Node* container, Vec2 gl) { return container->toNode(gl); }

// The steps run as an action of the scene itself, so stopAllActions() drops the ones still
// waiting. Two calls run side by side, not one after the other.
void GamePlayScenceDressUp::runOnScene(std::initializer_list<eng::FiniteAction*> steps) {
  runAction(act::sequence(std::vector<eng::FiniteAction*>(steps)));
}

bool GamePlayScenceDressUp::onTouchBegan(const eng::Touch& touch) {
  // Two separate gates: the scene gate is closed by a capture or by going home, the busy flag by a
  // running step.
  if (!isSceneTouchEnable() || promotionBusy()) return false;
  const Vec2 gl = touch.location();
  const Vec2 p = toNode(gl);

  if (hit(homeButton_, p)) {
    disableSceneTouch();
    // Drops the queued steps so that none plays on while the scene is left. The effects are
    // stopped before the selection sound starts, so that sound is heard.
    stopAllActions();
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    eng::Settings::instance().setInt(keys::HandPointerPosition, 1);
    eng::InputRouter::instance().removeAll();
    runWithInterScene(MainMenu::createScene());
  }
  if (hit(moreGames_, p)) openMoreApps();
  if (hit(cameraButton_, p)) startCapture();
  // The popup gets the GL point rather than `p`, because it converts the point into its own
  // frame's space.
  switch (snapshot_.touch(gl)) {
    case activity::SnapshotPopup::Hit::Save: playEffect("sounds/save.mp3"); return false;
    case activity::SnapshotPopup::Hit::Cross: return false;
    case activity::SnapshotPopup::Hit::None: break;
  }

  // Moved before the restart, so the trail begins under the finger and not where the last touch
  // ended.
  touchTrail_->setPosition(p);
  touchTrail_->reset();

  // a. The panel buttons; a switch goes on to the next tests.
  for (int k = 0; k < 2; ++k)
    if (panelButtonEnabled_[k] && hit(panelButtons_[k], p)) switchPanel(k);
  // b. The categories of the panel that is in.
  for (int c = 0; c < kCategories; ++c)
    if (categoryEnabled_[c] && hit(categoryButtons_[c], p) && categoryButtons_[c]->visible()) {
      openCategory(c);
      return false;
    }
  // c, d. The tray's page buttons, whenever they are visible.
  const Vec2 inTray = inSpaceOf(tray_, gl);
  if (pageButtons_[0]->visible() && hit(pageButtons_[0], inTray)) {
    trayPage_ = (trayPage_ + 1) % pagesPerCategory_;
    gridFun();
    return false;
  }
  if (pageButtons_[1]->visible() && hit(pageButtons_[1], inTray)) {
    // Wraps backwards: page 0 goes to the last page. With two pages both buttons simply flip
    // between 0 and 1.
    trayPage_ = trayPage_ == 0 ? pagesPerCategory_ - 1 : trayPage_ - 1;
    gridFun();
    return false;
  }
  // e. A picture of the open tray: it follows this finger at once.
  if (trayOpen_) {
    bool chosen = false;
    for (int page = 0; page < pagesPerCategory_ && !chosen; ++page)
      for (int s = 0; s < picturesPerPage_ && !chosen; ++s) {
        eng::Picture* picture = trayPictures_[trayCategory_][page][s];
        // Both pages are searched, but visible() leaves just the page on show. Page 1, slot 2 is
        // passed on as picture 3 * 1 + 2 = 5.
        if (picture->visible() && hit(picture, inTray)) {
          chooseTrayPicture(picturesPerPage_ * page + s, p);
          chosen = true;
        }
      }
  }
  // f. Done.
  if (doneEnabled_ && hit(doneButton_, p) && doneButton_->visible()) done();
  // g. One pen stroke.
  if (penEnabled_ && hit(pen_, p)) penStroke();
  // h. The food that is next.
  for (int f = 0; f < kFoods; ++f)
    if (foodReady_[f] && hit(foods_[f], p)) {
      // At most one food is ready at a time, since eat() clears its flag long before it arms the
      // next.
      pickFood(f);
      return true;
    }
  return true;
}

void GamePlayScenceDressUp::onTouchMoved(const eng::Touch& touch) {
  const Vec2 p = toNode(touch.location());
  touchTrail_->setPosition(p);
  // Moves are not held back by the busy lock; the held flags alone decide whether the finger
  // carries something.
  if (itemHeld_) {
    pickedPicture_->setPosition(p);
    if (overlap(pickedPicture_, dropTargets_[trayCategory_])) wear(trayCategory_);
  }
  // Starts at 0, so the index is valid even before a food has been picked up.
  const int f = currentFood_;
  if (foodHeld_[f]) {
    foods_[f]->setPosition(p);
    if (overlap(foods_[f], mouths_[kEaters[f].mouth])) eat(f);
  }
}

void GamePlayScenceDressUp::onTouchEnded(const eng::Touch&) {
  touchTrail_->stop();
  if (itemHeld_) {
    // Reached only when the picture missed its target, as wear() clears the flag. The tray is
    // closed by now, so a category has to be tapped again.
    itemHeld_ = false;
    pickedPicture_->setVisible(false);
    handTimeline_->play("HandEmpty" + n(trayCategory_), false);
  }
  const int f = currentFood_;
  if (foodHeld_[f]) {
    // The half-second lock outlasts the 0.3 s trip home, so the food cannot be grabbed on the way;
    // then its hint plays again.
    setPromotionBusy(true);
    foodHeld_[f] = false;
    activity::sendHome(foods_[f], foodRest_[f], 0.3f);
    runOnScene({
        act::delay(0.5f),
        act::call([this, f] {
          setPromotionBusy(false);
          eatingTimeline_->play("EatingAni" + n(f), true);
        }),
    });
  }
}

// A cancelled touch counts as a lifted finger, so a picture or food does not stay held without
// one.
void GamePlayScenceDressUp::onTouchCancelled(const eng::Touch& touch) { onTouchEnded(touch); }

void GamePlayScenceDressUp::onAcceleration(const eng::Acceleration&) {}
