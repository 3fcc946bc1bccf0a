// The ship-repair scene: its constant tables, its building from the scene
// files and its entry.
#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/activities/ship/ship_scene.h"
#include "game/activities/ship/ship_tables.h"
#include "game/app/stored_keys.h"

using eng::SceneFile;
using eng::Vec2;
using namespace level3;

namespace {

// Local z-orders of what the scene adds itself.
constexpr int kBlackZ = 20;
constexpr int kExplosionZ = 5;
constexpr int kTrailZ = 6;
constexpr int kHandHintZ = 7;
constexpr int kButtonsZ = 1;
constexpr int kTrayPictureZ = 3;

constexpr Vec2 kHomeAt = {148.2f, 39.07f};
constexpr Vec2 kCameraAt = {223.64f, 39.07f};
constexpr Vec2 kNextAt = {223.64f, 39.07f};
constexpr Vec2 kSoundAt = {300, 39.07f};
constexpr Vec2 kCentre = {480, 320};

std::string n(int i) { return std::to_string(i); }

}  // namespace

eng::Stage* GamePlaySceneLevel3::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlaySceneLevel3::create());
  return scene;
}

GamePlaySceneLevel3* GamePlaySceneLevel3::create() { return eng::makeObject<GamePlaySceneLevel3>(); }

bool GamePlaySceneLevel3::init() {
  // 1. The layer, an empty picture cache, the (unused) accelerometer.
  if (!Screen::init()) return false;
  eng::Engine::instance().purgeImageCache();
  // The pictures in sight that it makes below, decoded together on a few
  // threads before anything is built (the scene file decodes its own, the
  // hidden tray its own when it first opens).
  eng::ImageCache::instance().prefetch({"black.png", "home.png", "next.png", "camera.png"});
  eng::InputRouter& input = eng::InputRouter::instance();
  input.setAccelerometerEnabled(true);
  auto* acceleration = eng::AccelerationListener::create();
  acceleration->onAcceleration = [this](const eng::Acceleration&) { onAcceleration(); };
  input.addForNode(acceleration, this);

  // 2. One touch at a time, swallowed.
  touchListener_ = eng::TouchOneByOneListener::create();
  touchListener_->setSwallowTouches(true);
  touchListener_->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
  touchListener_->onMoved = [this](const eng::Touch& t) { onTouchMoved(t); };
  touchListener_->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
  touchListener_->onCancelled = [this](const eng::Touch& t) { onTouchCancelled(t); };
  input.addForNode(touchListener_, this);

  // 3. Which scene the hand pointer belongs to.
  eng::Settings::instance().setInt(keys::handOnScene, 2);

  // 4. The black strip above the screen.
  eng::Picture* black = eng::Picture::create("black.png");
  black->setAnchor({0, 0});
  black->setScale(9.8f, 10);
  black->setPosition(0, 960);
  addChild(black, kBlackZ, "black");

  // 5. The constant tables.
  for (int s = 0; s < 3; ++s) slotPositions_[6 + s] = kTraySlots[s];
  for (int k = 0; k < 2; ++k) dropPositions_[k] = kDropPositions[k];
  for (int i = 0; i < 4; ++i) {
    shipParts_.rest[i] = kShipPartRest[i];
    shipParts_.frames[i] = kShipPartFrames[i];
    nails_.rest[i] = kNailRest[i];
    nails_.frames[i] = kNailFrames[i];
    hammerMarks_.frames[i] = kHammerFrames[i];
  }
  hammerRest_ = kHammerRest;
  for (int s = 0; s < 3; ++s) {
    pieceSets_[s].prefix = kPieceSets[s].prefix;
    pieceSets_[s].hint = kPieceSets[s].hint;
    for (int i = 0; i < 3; ++i) {
      pieceSets_[s].rest[i] = kPieceSets[s].rest[i];
      pieceSets_[s].frames[i] = kPieceSets[s].frames[i];
    }
  }
  pagesPerCategory_ = kPages;
  picturesPerPage_ = kSlots;
  categoriesBuilt_ = kCategories;
  categoryCount_ = kCategories;
  firstCategoryButton_ = 0;
  categoryPending_.fill(true);

  // 6. The touch trail and its two spares; 22. the explosion. The trail and
  // the explosion are the shared pair; the spares are placed on entry.
  particles_ = activity::addParticles(this, kExplosionZ, kTrailZ);
  for (int i = 0; i < 2; ++i) {
    spareTrails_[i] = eng::Emitter::create("particles/moveParticle.plist");
    addChild(spareTrails_[i], kTrailZ, "spareTrail" + n(i + 1));
  }

  // 7. The scene file and its main timeline, paused at frame 0.
  root_ = SceneFile::loadNode("Level3.csb");
  mainTimeline_ = SceneFile::loadTimeline("Level3.csb");
  root_->runAction(mainTimeline_);
  mainTimeline_->gotoFrameAndPause(0);
  root_->setPosition(0, 0);
  addChild(root_, 0);

  // 8. The buttons, placed on entry.
  homeButton_ = eng::Picture::create("home.png");
  nextButton_ = eng::Picture::create("next.png");
  cameraButton_ = eng::Picture::create("camera.png");
  addChild(homeButton_, kButtonsZ, "homeButton");
  addChild(cameraButton_, kButtonsZ, "cameraButton");
  addChild(nextButton_, kButtonsZ, "nextButton");

  findWorkingNodes();  // 9, 10
  findTools();         // 11 to 15
  findFishAndShark();  // 16, 17

  // 18. The three piece sets and the tick.
  eng::Node* w3 = workingNodes_[2];
  for (PieceSet& set : pieceSets_) {
    for (int i = 0; i < 3; ++i) {
      set.nodes[i] = SceneFile::child(w3, set.prefix + n(i + 1));
      set.ready[i] = set.held[i] = false;
    }
  }
  tickButton_ = SceneFile::child(w3, "tickBtn");
  tickButton_->setVisible(false);
  activity::pulse(*this, tickButton_);

  // 19. Paint button, category buttons, paintbrush, ship paint, colour panel.
  paintButton_ = SceneFile::child(root_, "btnpaint");
  for (int k = 0; k < kCategories; ++k) categoryButtons_[k] = SceneFile::child(root_, "btnD" + n(k + 1));
  eng::Node* w2 = workingNodes_[1];
  paintbrush_ = SceneFile::child(w2, "paintbrush");
  shipPaint_ = static_cast<eng::Picture*>(SceneFile::child(w2, "ship"));
  paintbrush_->setVisible(false);
  shipPaint_->setVisible(false);
  shipPaint_->setOpacity(0);
  colourPanel_ = SceneFile::child(w2, "brushGrid");
  colourPanel_->setVisible(false);
  for (int i = 0; i < 6; ++i) {
    swatches_[i] = SceneFile::child(colourPanel_, "br" + n(i + 1));
    swatches_[i]->setVisible(false);
  }
  for (int i = 0; i < 2; ++i) colourPageButtons_[i] = SceneFile::child(colourPanel_, "gridButn" + n(i + 1));

  // 20. The background fish swim.
  backFishes_ = SceneFile::child(root_, "backFishes");
  backFishesTimeline_ = SceneFile::loadTimeline("backFishes.csb");
  backFishes_->runAction(backFishesTimeline_);
  backFishesTimeline_->play("move", true);

  // 21. The more-games button above the scene's own nodes.
  moreGame_ = SceneFile::child(root_, "moreGame");
  moreGame_->setLocalZOrder(5);

  // 23. The picture that follows the finger after a tray choice.
  pickedPicture_ = static_cast<eng::Picture*>(SceneFile::child(root_, "selecItem"));
  pickedPicture_->setVisible(false);

  // 24. The snapshot popup; its timeline is not paused here.
  popup_.build(this, *this, false, [this] {
    homeButton_->setVisible(true);
    cameraButton_->setVisible(true);
    nextButton_->setVisible(true);
    showSoundBtn();
  });

  // 25. The hand hint.
  handHint_.create(*this, this, kHandHintZ);

  buildItemTray();  // 26, 27

  // 28. The two places the chosen pictures are shown.
  placedPictures_[0] = static_cast<eng::Picture*>(SceneFile::child(w2, "flag1"));
  placedPictures_[1] = static_cast<eng::Picture*>(SceneFile::child(w2, "Sprite_1"));
  placedPictures_[1]->setVisible(false);
  return true;
}

void GamePlaySceneLevel3::findWorkingNodes() {
  // 9. Each working node runs its own timeline, paused at frame 0.
  for (int i = 0; i < 3; ++i) {
    workingNodes_[i] = SceneFile::child(root_, "working" + n(i + 1));
    workingTimelines_[i] = SceneFile::loadTimeline("Level3_Working" + n(i + 1) + ".csb");
    workingNodes_[i]->runAction(workingTimelines_[i]);
    workingTimelines_[i]->gotoFrameAndPause(0);
  }
  workingNodes_[2]->setVisible(false);
  // 10. The rub progress bar, hidden.
  rubBar_.attach(SceneFile::child(root_, "bar"));
  rubBar_.bar()->setVisible(false);
}

void GamePlaySceneLevel3::findTools() {
  // 11. The tool tray and its eight buttons.
  toolTray_ = SceneFile::child(root_, "btnGrid");
  for (int i = 0; i < 8; ++i) {
    toolButtons_[i] = SceneFile::child(toolTray_, "btn" + n(i + 1));
    toolItems_[i] = SceneFile::child(toolButtons_[i], "item");
  }
  // 12. The bandage, hidden, with its overlay clear.
  bandage_ = SceneFile::child(root_, "bandage");
  bandageOverlay_ = SceneFile::child(bandage_, "bandage1");
  bandage_->setVisible(false);
  bandageOverlay_->setOpacity(0);
  // 13. Key, stethoscope, syringe.
  eng::Node* w1 = workingNodes_[0];
  key_ = SceneFile::child(w1, "key");
  stethoscope_ = SceneFile::child(w1, "bp");
  syringe_ = SceneFile::child(root_, "sringe");
  // 14. The hammer marks and the drop marks: hidden, bobbing.
  eng::Node* w2 = workingNodes_[1];
  for (int i = 0; i < 4; ++i) {
    hammerMarks_.nodes[i] = SceneFile::child(w2, "hand" + n(i + 1));
    activity::bobAsHandHint(*this, hammerMarks_.nodes[i]);
  }
  for (int i = 0; i < 2; ++i) {
    dropMarks_[i] = SceneFile::child(w2, "handdd" + n(i + 1));
    activity::bobAsHandHint(*this, dropMarks_[i]);
  }
  // 15. Ship parts, nails, hammer, paint particles (stopped).
  for (int i = 0; i < 4; ++i) {
    shipParts_.nodes[i] = SceneFile::child(w2, "itemRepair" + n(i + 1));
    nails_.nodes[i] = SceneFile::child(w2, "nail" + n(i + 1));
  }
  hammer_ = SceneFile::child(w2, "hammer");
  paintParticles_ = static_cast<eng::Emitter*>(SceneFile::child(w2, "paintPart"));
  paintParticles_->stop();
}

void GamePlaySceneLevel3::findFishAndShark() {
  // 16. The fish breathes; its pupil, eye overlay and rash.
  eng::Node* w1 = workingNodes_[0];
  fish_ = SceneFile::child(w1, "fish");
  fishTimeline_ = SceneFile::loadTimeline("Level3_Fish.csb");
  fish_->runAction(fishTimeline_);
  fishTimeline_->gotoFrameAndPause(0);
  fishTimeline_->play("Breathing", true);
  // The pupil is the one node looked up without a content fault: its rest
  // position is remembered only when it is there.
  pupil_ = fish_->childAt({"centerBone", "faceBone", "lensBone", "lens"});
  if (pupil_) pupilRest_ = pupil_->position();
  eyeOverlay_ = SceneFile::childAt(fish_, {"centerBone", "faceBone", "lensBone", "eyeMove"});
  eyeOverlay_->setVisible(false);
  rash_ = SceneFile::childAt(fish_, {"centerBone", "bodyBone", "rashes"});
  rash_->setOpacity(0);
  // 17. The shark idles.
  shark_ = SceneFile::child(w1, "shark");
  sharkTimeline_ = SceneFile::loadTimeline("Level3_Shark.csb");
  shark_->runAction(sharkTimeline_);
  sharkTimeline_->gotoFrameAndPause(0);
  sharkTimeline_->play("ani1", true);
}

void GamePlaySceneLevel3::buildItemTray() {
  // 26. The item tray, hidden, with its two page buttons.
  itemTray_ = SceneFile::child(root_, "grid");
  pageForward_ = SceneFile::child(itemTray_, "gridBu1");
  pageBack_ = SceneFile::child(itemTray_, "gridBu2");
  itemTray_->setVisible(false);
  // 27. Twelve small pictures, tagged 0 to 5 within each category.
  // Decoded when the tray first shows them.
  for (int k = 0; k < kCategories; ++k) categoryFolders_[k] = "Level3/item_" + n(k) + "/";
  std::vector<eng::Picture::Named> named;
  for (int k = 0; k < categoriesBuilt_; ++k)
    for (int tag = 0; tag < pagesPerCategory_ * picturesPerPage_; ++tag)
      named.push_back({categoryFolders_[k] + "small/" + n(tag + 1) + ".png", "tray" + n(k) + "_" + n(tag)});
  const std::vector<eng::Picture*> pictures = eng::Picture::createOutOfSight(named);
  for (int k = 0; k < categoriesBuilt_; ++k) {
    for (int p = 0; p < pagesPerCategory_; ++p) {
      for (int s = 0; s < picturesPerPage_; ++s) {
        const int tag = picturesPerPage_ * p + s;
        eng::Picture* picture = pictures[std::size_t(k * pagesPerCategory_ * picturesPerPage_ + tag)];
        picture->setPosition(slotPositions_[6 + s]);
        picture->setTag(tag);
        itemTray_->addChild(picture, kTrayPictureZ);
        trayPictures_[k][p][s] = picture;
      }
    }
  }
}

void GamePlaySceneLevel3::onEnter() {
  enterWithPromotion(this, this);
  homeButton_->setPosition(kHomeAt);
  cameraButton_->setPosition(kCameraAt);
  nextButton_->setPosition(kNextAt);
  addSoundButton(kSoundAt, this);
  // The camera is for the dress-up scene; here it stays out of reach.
  cameraButton_->setScale(0);
  particles_.trail->setPosition(kCentre);
  particles_.trail->stop();
  for (eng::Emitter* spare : spareTrails_) {
    spare->setPosition(kCentre);
    spare->stop();
  }
  addExitMenu();
  Screen::onEnter();
}

void GamePlaySceneLevel3::gridFun() {
  for (int k = 0; k < categoriesBuilt_; ++k)
    for (int p = 0; p < pagesPerCategory_; ++p)
      for (int s = 0; s < picturesPerPage_; ++s) trayPictures_[k][p][s]->setVisible(false);
  for (int s = 0; s < picturesPerPage_; ++s) trayPictures_[trayCategory_][trayPage_][s]->setVisible(true);
}

void GamePlaySceneLevel3::gridFunOut() {
  for (int k = 0; k < categoriesBuilt_; ++k)
    for (int p = 0; p < pagesPerCategory_; ++p)
      for (int s = 0; s < picturesPerPage_; ++s) trayPictures_[k][p][s]->setVisible(false);
  itemTray_->setVisible(false);
}

void GamePlaySceneLevel3::onScreenShot(bool succeeded, const std::string& path) { popup_.onCaptured(succeeded, path); }
