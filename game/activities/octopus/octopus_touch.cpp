// The octopus scene's touch handling: buttons, the armed nodes in the order
// they are tested, dragging, drops and the bandage rub, and sending a
// released tool home.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/input/input_router.h"
#include "engine/input/touch.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/scenefile/timeline.h"
#include "engine/storage/settings.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/activities/ship/ship_scene.h"
#include "game/app/stored_keys.h"
#include "game/screens/selection_scene.h"

using eng::SceneFile;
using eng::Vec2;

namespace {

// Where the hand hint shows when a tool is picked up (the place to drag or
// rub it to), by tool.
constexpr Vec2 kScissorsHint{660, 260};
constexpr Vec2 kSyrupHint{752, 200};
constexpr Vec2 kSpoonHint{752, 412};
constexpr Vec2 kBandageHint{695, 340};
constexpr Vec2 kDressingHint{695, 340};
constexpr Vec2 kLitterHint{320, 220};
constexpr Vec2 kPlantHints[2] = {{475, 360}, {640.84f, 360}};

// Where a released tool goes back to, in the order of the Tool enum (the
// litter goes back to its own rest position instead).
constexpr Vec2 kHome[] = {
    {922.93f, 443.84f},  // scissors
    {588.12f, 168.21f},  // syrup
    {743.33f, 150.86f},  // spoon
    {912.49f, 164.36f},  // bandage
    {908.32f, 449.01f},  // dressing
    {0, 0},              // litter
    {317.54f, 214.68f},  // plant 1
    {638.65f, 197.29f},  // plant 2
    {442.89f, 132.69f},  // door tool 1
    {495.87f, 130.15f},  // door tool 2
    {522.25f, 130.15f},  // door tool 3
    {556.82f, 227.85f},  // wrench
};

// The second timeline's frame for each door tool picked up.
constexpr float kDoorToolFrames[3] = {730, 840, 945};

constexpr float kReleaseMove = 0.2f;
constexpr float kReleasePause = 0.2f;

}  // namespace

// --- touch ---------------------------------------------------------------------------

Vec2 GamePlaySceneOctupusStuck::scenePoint(const eng::Touch& touch) const { return toNode(touch.location()); }

Vec2 GamePlaySceneOctupusStuck::containerPoint(const eng::Touch& touch, eng::Node* container) {
  return container->toNode(touch.location());
}

bool GamePlaySceneOctupusStuck::hit(eng::Node* node, Vec2 point) { return node->boundingBox().contains(point); }

bool GamePlaySceneOctupusStuck::overlaps(eng::Node* tool, eng::Node* target) {
  return tool->boundingBox().intersects(target->boundingBox());
}

void GamePlaySceneOctupusStuck::select() { playEffect("sounds/selection.mp3"); }

bool GamePlaySceneOctupusStuck::onTouchBegan(const eng::Touch& touch) {
  if (!isSceneTouchEnable()) return false;
  const Vec2 point = scenePoint(touch);
  if (promotionBusy()) return false;
  iMover(6, pupil_, pupilRest_, point);
  particles_.trail->setPosition(point);
  particles_.trail->reset();
  if (leaveByButtons(point)) return false;
  armedNodes(touch, point);
  return true;
}

// Home, next and more games. True when the touch ends here (next).
bool GamePlaySceneOctupusStuck::leaveByButtons(Vec2 point) {
  if (hit(homeButton_, point)) {
    disableSceneTouch();
    stopAllActions();
    stopStepSequences();
    stopAllEffect();
    select();
    eng::Settings::instance().setInt(keys::HandPointerPosition, 1);
    eng::InputRouter::instance().removeAll();
    runWithInterScene(GamePlaySceneSelection::createScene());
  }
  if (hit(nextButton_, point)) {
    eng::InputRouter::instance().removeAll();
    stopAllActions();
    stopStepSequences();
    stopAllEffect();
    select();
    runScene(GamePlaySceneLevel3::createScene());
    return true;
  }
  if (hit(moreGame_, point)) openMoreApps();
  return false;
}

// The old scene goes on running through the fade, and so do the steps'
// sequences on the tools: one of them would start its looping sound after
// the stop of all effects and play it on over the next screen.
void GamePlaySceneOctupusStuck::stopStepSequences() {
  for (eng::Node* n : {scissors_, syringe_, syrup_, spoon_, bandage_, dressing_, bin_, plantWorks_, plants_[0],
                       plants_[1], tick_, doorWorks_, doorTools_[0], doorTools_[1], doorTools_[2], wrench_})
    n->stopAllActions();
}

// The armed nodes, in the order they are tested; every one whose flag is set
// and whose box holds the point takes effect, except that picking up litter
// ends the touch's checks. Picking up a tool stops its own actions, as for
// the plants and the litter: a tool let go is still on its trip home for
// 0.4 s, and the trip's end (hide it, show its tray icon, pulse its button
// or loop its hint animation, which holds it at its home place) must not
// happen to a tool in the hand.
void GamePlaySceneOctupusStuck::armedNodes(const eng::Touch& touch, Vec2 point) {
  const Vec2 tray1Point = containerPoint(touch, tray1_);
  const Vec2 tray2Point = containerPoint(touch, tray2_);
  const Vec2 plantPoint = containerPoint(touch, plantWorks_);
  const Vec2 doorPoint = containerPoint(touch, doorWorks_);

  if (tray1Ready_[0] && hit(tray1Buttons_[0], tray1Point)) {
    select();
    mainTimeline_->gotoFrameAndPause(165);
    tray1Items_[0]->setVisible(false);
    scissors_->stopAllActions();
    scissors_->setVisible(true);
    held_[Scissors] = true;
    hand_.showAt(kScissorsHint);
  }
  if (tray1Ready_[1] && hit(tray1Buttons_[1], tray1Point)) {
    select();
    tray1Buttons_[1]->stopAllActions();
    tray1Ready_[1] = false;
    syringeIn();
  }
  if (syringeReady_ && hit(syringe_, point)) {
    select();
    mainTimeline_->gotoFrameAndPause(480);
    syringeReady_ = false;
    injection();
  }
  if (tray1Ready_[2] && hit(tray1Buttons_[2], tray1Point)) {
    select();
    syrupTarget_ = SceneFile::child(root_, "sponLiq1");
    mainTimeline_->gotoFrameAndPause(720);
    tray1Ready_[2] = false;
    syrupIn();
  }
  if (syrupReady_ && hit(syrup_, point)) {
    select();
    mainTimeline_->gotoFrameAndPause(835);
    syrup_->stopAllActions();
    held_[Syrup] = true;
    hand_.showAt(kSyrupHint);
  }
  if (spoonReady_ && hit(spoon_, point)) {
    select();
    mainTimeline_->gotoFrameAndPause(1020);
    spoon_->stopAllActions();
    held_[Spoon] = true;
    hand_.showAt(kSpoonHint);
  }
  if (tray1Ready_[3] && hit(tray1Buttons_[3], tray1Point)) {
    select();
    mainTimeline_->gotoFrameAndPause(1320);
    tray1Items_[3]->setVisible(false);
    bandage_->stopAllActions();
    bandage_->setVisible(true);
    held_[Bandage] = true;
    hand_.showAt(kBandageHint);
  }
  if (tray2Ready_[0] && hit(tray2Buttons_[0], tray2Point)) {
    select();
    tray2Buttons_[0]->stopAllActions();
    tray2Items_[0]->setVisible(false);
    dressing_->stopAllActions();
    dressing_->setVisible(true);
    held_[Dressing] = true;
    hand_.showAt(kDressingHint);
  }
  if (tray2Ready_[1] && hit(tray2Buttons_[1], tray2Point)) {
    select();
    tray2Buttons_[1]->stopAllActions();
    tray2Ready_[1] = false;
    binIn();
  }
  if (litterPickUp(point)) return;
  if (tray2Ready_[2] && hit(tray2Buttons_[2], tray2Point)) {
    select();
    tray2Buttons_[2]->stopAllActions();
    tray2Ready_[2] = false;
    plantWorksIn();
  }
  for (int n = 0; n < 2; ++n) {
    if (plantReady_[n] && hit(plants_[n], plantPoint)) {
      select();
      plants_[n]->stopAllActions();
      held_[Plant1 + n] = true;
      activity::pulse(*this, plantShadows_[n]);
      hand_.showAt(kPlantHints[n]);
    }
  }
  if (tickAfterPlantingReady_ && hit(tick_, point)) {
    select();
    tick_->stopAllActions();
    tick_->setVisible(false);
    tickAfterPlantingReady_ = false;
    plantingTicked();
  }
  if (tray2Ready_[3] && hit(tray2Buttons_[3], tray2Point)) {
    select();
    tray2Buttons_[3]->stopAllActions();
    tray2Ready_[3] = false;
    hand_.hide();
    doorWorksIn();
  }
  for (int k = 0; k < 3; ++k) {
    if (doorToolReady_[k] && hit(doorTools_[k], doorPoint)) {
      select();
      panelTimeline_->gotoFrameAndPause(kDoorToolFrames[k]);
      doorTools_[k]->stopAllActions();
      held_[Tool1 + k] = true;
    }
  }
  if (wrenchReady_ && hit(wrench_, point)) {
    select();
    panelTimeline_->gotoFrameAndPause(1095);
    wrench_->stopAllActions();
    held_[Wrench] = true;
  }
  if (tickAfterDoorReady_ && hit(tick_, point)) {
    select();
    tick_->stopAllActions();
    tick_->setVisible(false);
    tickAfterDoorReady_ = false;
    doorTicked();
  }
  particles_.trail->setPosition(point);
  particles_.trail->reset();
}

// The first pickable litter item under the finger is picked up.
bool GamePlaySceneOctupusStuck::litterPickUp(Vec2 point) {
  for (int i = 0; i < kLitter; ++i) {
    if (!litterPickable_[i] || !hit(litter_[i], point)) continue;
    select();
    litter_[i]->setVisible(true);
    litter_[i]->stopAllActions();
    activity::pickedUpAgain(this, i, litter_[i]);
    selectedLitter_ = i;
    litterHeld_[i] = true;
    hand_.showAt(kLitterHint);
    return true;
  }
  return false;
}

eng::Node* GamePlaySceneOctupusStuck::toolNode(Tool tool) const {
  switch (tool) {
    case Scissors: return scissors_;
    case Syrup: return syrup_;
    case Spoon: return spoon_;
    case Bandage: return bandage_;
    case Dressing: return dressing_;
    case Litter: return litter_[selectedLitter_];
    case Plant1: return plants_[0];
    case Plant2: return plants_[1];
    case Tool1: return doorTools_[0];
    case Tool2: return doorTools_[1];
    case Tool3: return doorTools_[2];
    case Wrench: return wrench_;
    case kTools: break;
  }
  return nullptr;
}

// A tool moves with the finger only while its step is armed (scissors and
// bandage: while their tray button is).
bool GamePlaySceneOctupusStuck::toolReady(Tool tool) const {
  switch (tool) {
    case Scissors: return tray1Ready_[0];
    case Syrup: return syrupReady_;
    case Spoon: return spoonReady_;
    case Bandage: return tray1Ready_[3];
    case Dressing: return tray2Ready_[0];
    case Litter: return litterPickable_[selectedLitter_];
    case Plant1: return plantReady_[0];
    case Plant2: return plantReady_[1];
    case Tool1: return doorToolReady_[0];
    case Tool2: return doorToolReady_[1];
    case Tool3: return doorToolReady_[2];
    case Wrench: return wrenchReady_;
    case kTools: break;
  }
  return false;
}

void GamePlaySceneOctupusStuck::onTouchMoved(const eng::Touch& touch) {
  const Vec2 point = scenePoint(touch);
  particles_.trail->setPosition(point);
  iMover(6, pupil_, pupilRest_, point);
  for (int t = 0; t < kTools; ++t) {
    const Tool tool = Tool(t);
    const bool held = tool == Litter ? litterHeld_[selectedLitter_] : held_[tool];
    if (held && toolReady(tool)) dragTool(tool, point);
  }
}

// The held tool follows the finger; a drop tool that meets its target starts
// its step, the bandage rubs.
void GamePlaySceneOctupusStuck::dragTool(Tool tool, Vec2 point) {
  eng::Node* node = toolNode(tool);
  node->setPosition(point);
  particles_.trail->stop();
  hand_.hide();
  switch (tool) {
    case Scissors:
      scissorsTarget_ = SceneFile::child(root_, "one");
      if (!overlaps(node, scissorsTarget_)) return;
      tray1Ready_[0] = held_[Scissors] = false;
      scissorsCut();
      return;
    case Syrup:
      if (!overlaps(node, syrupTarget_)) return;
      syrupReady_ = held_[Syrup] = false;
      syrupPoured();
      return;
    case Spoon:
      if (!overlaps(node, spoonTarget_)) return;
      spoonReady_ = held_[Spoon] = false;
      spoonFed();
      return;
    case Bandage:
      if (overlaps(node, bandageTarget_)) rubBandage();
      return;
    case Dressing:
      if (!overlaps(node, bandageTarget_)) return;
      tray2Ready_[0] = held_[Dressing] = false;
      dressingApplied();
      return;
    case Litter: {
      if (!overlaps(node, bin_)) return;
      const int i = selectedLitter_;
      litterPickable_[i] = litterHeld_[i] = false;
      disableSceneTouch();
      ++binned_;
      litterBinned(i);
      return;
    }
    case Plant1:
    case Plant2: {
      const int n = tool - Plant1;
      if (!overlaps(node, plantSpots_[n])) return;
      plantReady_[n] = held_[tool] = false;
      plantShadows_[n]->stopAllActions();
      plantPlanted(n);
      return;
    }
    case Tool1:
    case Tool2:
    case Tool3: {
      const int k = tool - Tool1;
      if (!overlaps(node, toolTarget_)) return;
      doorToolReady_[k] = held_[tool] = false;
      doorToolUsed(k);
      return;
    }
    case Wrench:
      if (!overlaps(node, toolTarget_)) return;
      wrenchReady_ = held_[Wrench] = false;
      doorMended();
      return;
    case kTools: return;
  }
}

// One move of the bandage over the rash: the bar fills by one step and the
// rash fades by one; on the move after the bar is full the rash is healed.
void GamePlaySceneOctupusStuck::rubBandage() {
  bar_.show();
  hand_.hide();
  if (!rubSound_) {
    rubSound_ = true;
    playEffect("sounds/cotton.mp3", true);
  }
  if (!bar_.advance()) {
    if (rash_->opacity() > 0) rash_->setOpacity(std::uint8_t(rash_->opacity() - 1));
    bar_.show();
    return;
  }
  rashBandaged();
  rubSound_ = false;
  tray1Ready_[3] = held_[Bandage] = false;
}

void GamePlaySceneOctupusStuck::onTouchEnded(const eng::Touch&) {
  particles_.trail->stop();
  pupil_->setPosition(pupilRest_);
  for (int t = 0; t < kTools; ++t) {
    const Tool tool = Tool(t);
    const bool held = tool == Litter ? litterHeld_[selectedLitter_] : held_[tool];
    if (held) releaseTool(tool);
  }
}

void GamePlaySceneOctupusStuck::onTouchCancelled(const eng::Touch& touch) { onTouchEnded(touch); }

// A tool let go before its drop goes home and its step stays armed.
void GamePlaySceneOctupusStuck::releaseTool(Tool tool) {
  eng::Node* node = toolNode(tool);
  if (tool == Litter) {
    litterHeld_[selectedLitter_] = false;
    hand_.hide();
    // The pulse comes from the layer; picking the item up again ends it
    // there (one slot per item, as all of them may be pickable).
    activity::sendHomeThenOnLayer(this, selectedLitter_, node, litterRest_[selectedLitter_], kReleaseMove,
                                  kReleasePause, [this, node] { activity::pulse(*this, node); });
    return;
  }
  held_[tool] = false;
  stopAllEffect();
  rubSound_ = false;
  hand_.hide();
  std::function<void()> then;
  switch (tool) {
    case Scissors:
      then = [this] {
        tray1Items_[0]->setVisible(true);
        scissors_->setVisible(false);
        mainTimeline_->play("btn1", true);
      };
      break;
    case Syrup: then = [this] { mainTimeline_->play("syrupBlink", true); }; break;
    case Spoon: then = [this] { mainTimeline_->play("spoonBlink", true); }; break;
    case Bandage:
      then = [this] {
        tray1Items_[3]->setVisible(true);
        bandage_->setVisible(false);
        mainTimeline_->play("btn4", true);
      };
      break;
    case Dressing:
      then = [this] {
        tray2Items_[0]->setVisible(true);
        dressing_->setVisible(false);
        activity::pulse(*this, tray2Buttons_[0]);
      };
      break;
    case Plant1:
    case Plant2: then = [this, node] { activity::pulse(*this, node); }; break;
    case Tool1:
    case Tool2:
    case Tool3: {
      const std::string hint = "hand" + std::to_string(tool - Tool1 + 1);
      then = [this, hint] { panelTimeline_->play(hint, true); };
      break;
    }
    case Wrench: then = [this] { panelTimeline_->play("toolBlink", true); }; break;
    case Litter:
    case kTools: return;
  }
  activity::sendHomeThen(node, kHome[tool], kReleaseMove, kReleasePause, std::move(then));
}
