// The ship-repair scene's touch handlers: the always-present buttons, the
// snapshot popup's buttons, then the activity tests a to z3 in their order;
// dragging, drop tests and rubbing on every move; sending tools home when
// the finger lifts.
//
// Two points are used: P, the touch in this layer's space, and G, the touch
// in GL space, converted into a container's space for the buttons of the
// tool tray, the item tray, the colour panel and the popup. Hit tests do not
// look at visibility unless a test says so.
#include <algorithm>
#include <cstdlib>

#include "engine/input/input_router.h"
#include "engine/input/touch.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/scenefile/timeline.h"
#include "engine/storage/settings.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/ship/ship_scene.h"
#include "game/activities/ship/ship_tables.h"
#include "game/app/stored_keys.h"
#include "game/screens/main_menu.h"

using eng::SceneFile;
using eng::Vec2;
using namespace level3;

namespace {

constexpr Vec2 kHintAtBody = {600, 245};
constexpr Vec2 kHintAtShip = {465, 160};
constexpr Vec2 kPickedHome = {48, 300};
constexpr float kHome = 0.2f;
constexpr float kPickedHomeSeconds = 0.25f;

// Slots of the releases whose follow-up (a hint loop, hiding the picked
// picture) runs on the scene; picking the item up again ends it.
enum ReleaseSlot { kPartSlot, kNailSlot, kHammerSlot, kPieceSlot, kPictureSlot = kPieceSlot + 3 };

bool hit(const eng::Node* n, Vec2 point) { return n->boundingBox().contains(point); }
bool overlap(const eng::Node* a, const eng::Node* b) { return a->boundingBox().intersects(b->boundingBox()); }

// An 8-bit opacity moved by one step, kept within 0 to 255.
std::uint8_t nudged(std::uint8_t o, int by) { return static_cast<std::uint8_t>(std::clamp(int(o) + by, 0, 255)); }

std::string n(int i) { return std::to_string(i); }

}  // namespace

// --- helpers ---------------------------------------------------------------------

void GamePlaySceneLevel3::leaveTo(eng::Stage* scene) {
  eng::InputRouter::instance().removeAll();
  stopAllActions();
  // The script's sequences that run on tools end too: the old scene goes on
  // for the fade, and one of them would start the stethoscope's looping
  // sound after the stop below, to play on over the next screen.
  for (eng::Node* tool : {key_, bandage_, bandageOverlay_, stethoscope_, syringe_, paintbrush_,
                          static_cast<eng::Node*>(pickedPicture_)})
    tool->stopAllActions();
  stopAllEffect();
  playEffect("sounds/selection.mp3");
  runScene(scene);
}

bool GamePlaySceneLevel3::hitInTray(eng::Node* button, Vec2 gl) const {
  return hit(button, button->parent()->toNode(gl));
}

// Stops a tool button's pulse once it has been used.
void GamePlaySceneLevel3::stopTool(eng::Node* tool) { tool->stopAllActions(); }

// --- touch began -----------------------------------------------------------------

bool GamePlaySceneLevel3::onTouchBegan(const eng::Touch& touch) {
  if (!isSceneTouchEnable() || promotionBusy()) return false;
  const Vec2 g = touch.location();
  const Vec2 p = toNode(g);

  particles_.trail->setPosition(p);
  particles_.trail->reset();
  if (pupil_) iMover(6, pupil_, pupilRest_, p);

  if (hit(homeButton_, p)) {
    eng::Settings::instance().setInt(keys::HandPointerPosition, 0);
    leaveTo(MainMenu::createScene());
    return false;
  }
  if (hit(nextButton_, p)) {
    leaveTo(GamePlayScenceDressUp::createScene());
    return false;
  }
  if (hit(moreGame_, p)) openMoreApps();

  if (popup_.touch(g) != activity::SnapshotPopup::Hit::None) return false;

  // a. A category button opens the item tray on its pictures.
  for (int k = firstCategoryButton_; k < firstCategoryButton_ + categoryCount_; ++k) {
    if (categoryEnabled_[k] && hit(categoryButtons_[k], p)) {
      playEffect("sounds/selection.mp3");
      trayCategory_ = k - firstCategoryButton_;
      itemTray_->setVisible(true);
      gridFun();
      return false;
    }
  }
  // b, c. The page buttons work whenever enabled, even with the tray hidden.
  if (pageForwardEnabled_ && hitInTray(pageForward_, g)) {
    trayPage_ = (trayPage_ + 1) % pagesPerCategory_;
    gridFun();
    return false;
  }
  if (pageBackEnabled_ && hitInTray(pageBack_, g)) {
    trayPage_ = trayPage_ == 0 ? pagesPerCategory_ - 1 : trayPage_ - 1;
    gridFun();
    return false;
  }
  // d. A tray picture is chosen; it lies under the finger and is held at once.
  pickItem(g, p);

  // e. Tool button 1: the cage.
  if (ready_[0] && hitInTray(toolButtons_[0], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[0]);
    step0CageIn();
  }
  // f. The key is picked up.
  if (ready_[1] && hit(key_, p)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[0]);
    held_[1] = true;
    key_->stopAllActions();  // a release's way home ends here
    workingTimelines_[0]->gotoFrameAndPause(kKeyFrame);
  }
  // g. The fish's two targets, looked up on every touch.
  fishTarget_ = SceneFile::child(workingNodes_[0], "fishDummy");
  bodyTarget_ = SceneFile::child(workingNodes_[0], "bpDummy");
  // h. The freed fish is tapped.
  if (ready_[2] && hit(fishTarget_, p)) {
    playEffect("sounds/selection.mp3");
    step2FishTapped();
  }
  // i. Tool button 2: the bandage comes out under the finger.
  if (ready_[3] && hitInTray(toolButtons_[1], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[1]);
    held_[3] = true;
    bandage_->stopAllActions();
    bandage_->setVisible(true);
    toolItems_[1]->setVisible(false);
    handHint_.showAt(kHintAtBody);
  }
  // j. Tool button 3: the stethoscope.
  if (ready_[4] && hitInTray(toolButtons_[2], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[2]);
    step4StethoscopeIn();
  }
  // k. The stethoscope is picked up.
  if (ready_[5] && hit(stethoscope_, p)) {
    playEffect("sounds/selection.mp3");
    held_[5] = true;
    stethoscope_->stopAllActions();
    handHint_.showAt(kHintAtBody);
    workingTimelines_[0]->gotoFrameAndPause(kStethoscopeFrame);
  }
  // l. Tool button 4: the syringe.
  if (ready_[6] && hitInTray(toolButtons_[3], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[3]);
    step6SyringeIn();
  }
  // m. The syringe is picked up.
  if (ready_[7] && hit(syringe_, p)) {
    playEffect("sounds/selection.mp3");
    held_[7] = true;
    syringe_->stopAllActions();
    handHint_.showAt(kHintAtBody);
    mainTimeline_->gotoFrameAndPause(kSyringeFrame);
  }
  // n. Tool button 5: the ship.
  if (ready_[8] && hitInTray(toolButtons_[4], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[4]);
    step8ShipIn();
  }
  // o. The ready ship part is picked up.
  for (int i = 0; i < 4; ++i) {
    if (shipParts_.ready[i] && hit(shipParts_.nodes[i], p)) {
      playEffect("sounds/selection.mp3");
      activity::pickedUpAgain(this, kPartSlot, shipParts_.nodes[i]);
      shipParts_.nodes[i]->setVisible(true);
      workingTimelines_[1]->gotoFrameAndPause(static_cast<float>(shipParts_.frames[i]));
      shipParts_.current = i;
      shipParts_.held[i] = true;
      handHint_.showAt(kHintAtShip);
      return true;
    }
  }
  // p. Tool button 6: the nails.
  if (ready_[9] && hitInTray(toolButtons_[5], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[5]);
    step10NailsIn();
  }
  // q. The ready nail is picked up.
  for (int i = 0; i < 4; ++i) {
    if (nails_.ready[i] && hit(nails_.nodes[i], p)) {
      playEffect("sounds/selection.mp3");
      activity::pickedUpAgain(this, kNailSlot, nails_.nodes[i]);
      nails_.nodes[i]->setVisible(true);
      workingTimelines_[1]->gotoFrameAndPause(static_cast<float>(nails_.frames[i]));
      nails_.current = i;
      nails_.held[i] = true;
      handHint_.showAt(kHintAtShip);
      return true;
    }
  }
  // r. Tool button 7: the hammer.
  if (ready_[10] && hitInTray(toolButtons_[6], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[6]);
    step12HammerIn();
  }
  // s. The hammer is picked up for the ready mark, which shows.
  for (int i = 0; i < 4; ++i) {
    if (hammerMarks_.ready[i] && hit(hammer_, p)) {
      playEffect("sounds/selection.mp3");
      activity::pickedUpAgain(this, kHammerSlot, hammer_);
      workingTimelines_[1]->gotoFrameAndPause(static_cast<float>(hammerMarks_.frames[i]));
      hammerMarks_.current = i;
      hammerMarks_.held[i] = true;
      hammerMarks_.nodes[i]->setVisible(true);
      return true;
    }
  }
  // t. Tool button 8: the pieces.
  if (ready_[11] && hitInTray(toolButtons_[7], g)) {
    playEffect("sounds/selection.mp3");
    stopTool(toolButtons_[7]);
    step14PiecesIn();
  }
  // u. The ready piece of set A, B or C is picked up.
  for (int k = 0; k < 3; ++k) {
    PieceSet& set = pieceSets_[k];
    for (int i = 0; i < 3; ++i) {
      if (set.ready[i] && hit(set.nodes[i], p)) {
        playEffect("sounds/selection.mp3");
        activity::pickedUpAgain(this, kPieceSlot + k, set.nodes[i]);
        workingTimelines_[2]->gotoFrameAndPause(static_cast<float>(set.frames[i]));
        set.current = i;
        set.held[i] = true;
        return true;
      }
    }
  }
  // v. The tick after the pieces.
  if (ready_[12] && hit(tickButton_, p)) {
    playEffect("sounds/selection.mp3");
    step18Ticked();
  }
  // w. The paint button.
  if (ready_[13] && hit(paintButton_, p)) {
    playEffect("sounds/selection.mp3");
    step19PaintOpened();
  }
  // x, y. The colour panel's two pages.
  const Vec2 inPanel = colourPanel_->toNode(g);
  if (colourPageEnabled_[0] && hit(colourPageButtons_[0], inPanel)) {
    playEffect("sounds/selection.mp3");
    colourPageEnabled_[0] = false;
    colourPageEnabled_[1] = true;
    showSwatches(0, 2, false);
    showSwatches(3, 5, true);
  }
  if (colourPageEnabled_[1] && hit(colourPageButtons_[1], inPanel)) {
    playEffect("sounds/selection.mp3");
    colourPageEnabled_[0] = true;
    colourPageEnabled_[1] = false;
    showSwatches(0, 2, true);
    showSwatches(3, 5, false);
  }
  // z1. A swatch (every enabled one is tested; the last hit wins).
  for (int i = 0; i < 6; ++i) {
    if (swatchEnabled_[i] && hit(swatches_[i], inPanel)) {
      playEffect("sounds/selection.mp3");
      step20Swatch(i + 1);
    }
  }
  // z2. The tick after a colour.
  if (ready_[14] && hit(tickButton_, p)) {
    playEffect("sounds/selection.mp3");
    step20Ticked();
  }
  // z3. The paintbrush is picked up.
  if (ready_[16] && hit(paintbrush_, p)) {
    playEffect("sounds/selection.mp3");
    held_[16] = true;
    paintbrush_->stopAllActions();
    workingTimelines_[1]->gotoFrameAndPause(kPaintbrushFrame);
  }
  return true;
}

bool GamePlaySceneLevel3::pickItem(Vec2 gl, Vec2 p) {
  const Vec2 inTray = itemTray_->toNode(gl);
  for (int page = 0; page < pagesPerCategory_; ++page) {
    for (int s = 0; s < picturesPerPage_; ++s) {
      eng::Picture* picture = trayPictures_[trayCategory_][page][s];
      if (!picture->visible() || !itemTray_->visible() || !hit(picture, inTray)) continue;
      const int tag = picturesPerPage_ * page + s;
      itemPicked_ = true;
      ++picks_;
      activity::pickedUpAgain(this, kPictureSlot, pickedPicture_);
      pickedPicture_->setPicture(categoryFolders_[trayCategory_] + "small/" + n(tag + 1) + ".png");
      selectedPicture_ = tag;
      pickedPicture_->setPosition(p);
      pickedPicture_->setVisible(true);
      selectedCategory_ = trayCategory_;
      dropMarks_[trayCategory_]->setVisible(true);
      if (itemPicked_ && hit(pickedPicture_, p)) {
        playEffect("sounds/selection.mp3");
        pickedPicture_->setVisible(true);
        itemHeld_ = true;
      }
      playEffect("sounds/dressUp/speaking/" + n(static_cast<int>(lrand48() % 5) + 1) + ".mp3");
      gridFunOut();
      return true;
    }
  }
  return false;
}

void GamePlaySceneLevel3::showSwatches(int first, int last, bool shown) {
  for (int i = first; i <= last; ++i) {
    swatches_[i]->setVisible(shown);
    swatchEnabled_[i] = shown;
  }
}

// --- touch moved -----------------------------------------------------------------

void GamePlaySceneLevel3::rub(const char* sound) {
  rubBar_.show();
  handHint_.hide();
  if (!rubSound_) {
    rubSound_ = true;
    playEffect(sound, true);
  }
}

void GamePlaySceneLevel3::dragGroup(Group<4>& group, eng::Node* target, Vec2 p,
                                    void (GamePlaySceneLevel3::*done)(int)) {
  const int c = group.current;
  if (!group.ready[c] || !group.held[c]) return;
  group.nodes[c]->setPosition(p);
  particles_.trail->stop();
  if (target && overlap(group.nodes[c], target)) (this->*done)(c);
}

void GamePlaySceneLevel3::dragPieces(PieceSet& set, Vec2 p, int setIndex) {
  const int c = set.current;
  if (!set.ready[c] || !set.held[c]) return;
  set.nodes[c]->setPosition(p);
  particles_.trail->stop();
  eng::Node* w3 = workingNodes_[2];
  for (int k = 0; k < 3; ++k) pieceSets_[k].slot = SceneFile::child(w3, "dummy" + n(k + 1));
  if (overlap(set.nodes[c], set.slot)) step15to17PiecePlaced(setIndex, c);
}

void GamePlaySceneLevel3::onTouchMoved(const eng::Touch& touch) {
  const Vec2 p = toNode(touch.location());
  if (pupil_) iMover(6, pupil_, pupilRest_, p);
  particles_.trail->setPosition(p);

  // The chosen picture, towards the drop mark of its category.
  if (itemPicked_ && itemHeld_) {
    pickedPicture_->setPosition(p);
    particles_.trail->stop();
    if (overlap(pickedPicture_, dropMarks_[selectedCategory_])) step22Dropped(selectedCategory_);
  }
  // The key, towards the lock.
  if (held_[1] && ready_[1]) {
    key_->setPosition(p);
    particles_.trail->stop();
    lock_ = SceneFile::child(workingNodes_[0], "lock");
    if (overlap(key_, lock_)) step1KeyTurned();
  }
  // The bandage, rubbed on the body.
  if (ready_[3] && held_[3]) {
    bandage_->setPosition(p);
    particles_.trail->stop();
    if (overlap(bandage_, bodyTarget_)) {
      rub("sounds/cotton.mp3");
      if (rubBar_.advance()) {
        step3Bandaged();
      } else {
        rash_->setOpacity(nudged(rash_->opacity(), -1));
        bandageOverlay_->setOpacity(nudged(bandageOverlay_->opacity(), +1));
        rubBar_.show();
      }
    }
  }
  // The stethoscope and the syringe, onto the body.
  if (held_[5] && ready_[5]) {
    stethoscope_->setPosition(p);
    particles_.trail->stop();
    if (overlap(stethoscope_, bodyTarget_)) step5Listened();
  }
  if (held_[7] && ready_[7]) {
    syringe_->setPosition(p);
    particles_.trail->stop();
    if (overlap(syringe_, bodyTarget_)) step7Injected();
  }
  // Ship parts and nails onto the ship, the hammer onto its mark.
  if (shipParts_.ready[shipParts_.current] && shipParts_.held[shipParts_.current])
    shipTarget_ = SceneFile::child(workingNodes_[1], "dummyShip");
  dragGroup(shipParts_, shipTarget_, p, &GamePlaySceneLevel3::step9PartFitted);
  dragGroup(nails_, shipTarget_, p, &GamePlaySceneLevel3::step11NailPlaced);
  {
    const int c = hammerMarks_.current;
    if (hammerMarks_.ready[c] && hammerMarks_.held[c]) {
      hammer_->setPosition(p);
      particles_.trail->stop();
      if (overlap(hammer_, hammerMarks_.nodes[c])) step13Hammered(c);
    }
  }
  // The pieces onto their slots.
  for (int s = 0; s < 3; ++s) dragPieces(pieceSets_[s], p, s);
  // The paintbrush, rubbed on the ship.
  if (ready_[16] && held_[16]) {
    paintbrush_->setPosition(p);
    particles_.trail->stop();
    if (overlap(paintbrush_, shipPaint_)) {
      if (!paintParticles_->active()) paintParticles_->reset();
      rub("sounds/paint-brush.mp3");
      if (rubBar_.advance()) {
        step21Painted();
      } else {
        shipPaint_->setOpacity(nudged(shipPaint_->opacity(), +1));
        rubBar_.show();
      }
    }
  }
}

// --- touch ended -----------------------------------------------------------------

void GamePlaySceneLevel3::releaseGroup(Group<4>& group, int slot, const char* blink) {
  const int c = group.current;
  if (!group.held[c]) return;
  group.held[c] = false;
  handHint_.hide();
  eng::Timeline* w2 = workingTimelines_[1];
  const std::string loop = blink + n(c + 1);
  activity::sendHomeThenOnLayer(this, slot, group.nodes[c], group.rest[c], kHome, kHome,
                                [w2, loop] { w2->play(loop, true); });
}

void GamePlaySceneLevel3::onTouchEnded(const eng::Touch&) {
  if (pupil_) pupil_->setPosition(pupilRest_);
  particles_.trail->stop();

  if (itemHeld_) {
    rubSound_ = false;
    stopAllEffect();
    itemHeld_ = false;
    itemPicked_ = false;
    for (eng::Node* mark : dropMarks_) mark->setVisible(false);
    eng::Picture* picked = pickedPicture_;
    activity::sendHomeThenOnLayer(this, kPictureSlot, picked, kPickedHome, kPickedHomeSeconds, kPickedHomeSeconds,
                                  [picked] { picked->setVisible(false); });
  }
  eng::Timeline* w1 = workingTimelines_[0];
  eng::Timeline* w2 = workingTimelines_[1];
  eng::Timeline* w3 = workingTimelines_[2];
  eng::Timeline* main = mainTimeline_;
  if (held_[1]) {
    held_[1] = false;
    stopAllEffect();
    rubSound_ = false;
    handHint_.hide();
    activity::sendHomeThen(key_, kKeyHome, kHome, kHome, [w1] { w1->play("keyBlink", true); });
  }
  if (held_[3]) {
    // Ready 3 stays: a tap on tool button 2 brings the bandage back, and the
    // rub goes on from the progress it had.
    held_[3] = false;
    stopAllEffect();
    rubSound_ = false;
    handHint_.hide();
    eng::Node* item = toolItems_[1];
    eng::Node* button = toolButtons_[1];
    eng::Node* bandage = bandage_;
    activity::sendHomeThen(bandage_, kBandageHome, kHome, kHome, [this, item, button, bandage] {
      item->setVisible(true);
      bandage->setVisible(false);
      activity::pulse(*this, button);
    });
  }
  if (held_[5]) {
    held_[5] = false;
    stopAllEffect();
    rubSound_ = false;
    handHint_.hide();
    activity::sendHomeThen(stethoscope_, kStethoscopeHome, kHome, kHome, [w1] { w1->play("bpblink", true); });
  }
  if (held_[7]) {
    held_[7] = false;
    stopAllEffect();
    rubSound_ = false;
    handHint_.hide();
    activity::sendHomeThen(syringe_, kSyringeHome, kHome, kHome, [main] { main->play("sringeBlink", true); });
  }
  releaseGroup(shipParts_, kPartSlot, "itemBlink");
  releaseGroup(nails_, kNailSlot, "nailBlink");
  {
    // The hammer goes home; its mark stays shown.
    const int c = hammerMarks_.current;
    if (hammerMarks_.held[c]) {
      hammerMarks_.held[c] = false;
      handHint_.hide();
      const std::string loop = "hammerBlink" + n(c + 1);
      activity::sendHomeThenOnLayer(this, kHammerSlot, hammer_, hammerRest_, kHome, kHome,
                                    [w2, loop] { w2->play(loop, true); });
    }
  }
  for (int k = 0; k < 3; ++k) {
    PieceSet& set = pieceSets_[k];
    const int c = set.current;
    if (!set.held[c]) continue;
    set.held[c] = false;
    handHint_.hide();
    const std::string loop = set.hint + n(c + 1);
    activity::sendHomeThenOnLayer(this, kPieceSlot + k, set.nodes[c], set.rest[c], kHome, kHome,
                                  [w3, loop] { w3->play(loop, true); });
  }
  if (held_[16]) {
    held_[16] = false;
    stopAllEffect();
    rubSound_ = false;
    paintParticles_->stop();
    activity::sendHomeThen(paintbrush_, kPaintbrushHome, kHome, kHome, [w2] { w2->play("hand", true); });
  }
}

void GamePlaySceneLevel3::onTouchCancelled(const eng::Touch& touch) {
  onTouchEnded(touch);
  particles_.trail->stop();
}
