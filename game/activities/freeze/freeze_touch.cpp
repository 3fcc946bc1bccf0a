// The frozen fish scene's touches: the buttons, the armed nodes in their
// order, dragging and dropping the tools, rubbing, and sending released
// tools home.
//
// Two points per touch: the scene point (the touch in the layer's space)
// and the GL point (design space), which is taken into the space of the
// tray, the colour panel, the home panel or the house works when one of
// their children is tested. A node is hit when its box in its parent's space
// holds the point; a drop lands when the tool's box meets the target's box.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/action/action.h"
#include "engine/input/input_router.h"
#include "engine/input/touch.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/app/stored_keys.h"
#include "game/screens/selection_scene.h"

namespace act = eng::act;
using eng::SceneFile;
using eng::Vec2;

namespace {

// Where the hand hint shows the jug's way to ice block 1 to 5.
constexpr Vec2 kJugHint[5] = {{150, 200}, {390, 220}, {500, 380}, {790, 180}, {790, 520}};
constexpr Vec2 kLitterHint{400, 220};
constexpr Vec2 kBrushHint{500, 200};
constexpr Vec2 kBandageHint{550, 300};

// Where released tools go back to (their places in the scene files).
constexpr Vec2 kBowlHome{471.8f, 338.33f};
constexpr Vec2 kJugHome{679.49f, 307.9f};       // toward ice blocks 1 to 4
constexpr Vec2 kJugLastHome{852.8f, 173.39f};   // toward ice block 5
constexpr Vec2 kBrushHome{526.34f, 178.2f};
constexpr Vec2 kGlueHome{567.38f, 194.95f};
constexpr Vec2 kPartHome[2] = {{454.32f, 128.58f}, {528.06f, 129.58f}};
constexpr Vec2 kBandageHome{911.05f, 423.26f};
constexpr Vec2 kPaintbrushHome{404.48f, 248.27f};

constexpr float kHomeSeconds = 0.2f;

bool hit(const eng::Node* node, Vec2 point) { return node->boundingBox().contains(point); }
bool meets(const eng::Node* tool, const eng::Node* target) {
  return tool->boundingBox().intersects(target->boundingBox());
}

}  // namespace

// The steps' sequences that run on tools end too when the scene is left:
// the old scene goes on through the fade, and one of them would start its
// looping sound after the stop, to play on over the next screen.
void GamePlaySceneFreeze::stopStepSequences() {
  const std::initializer_list<eng::Node*> tools = {bowl_,        jug_,         brush_,      glue_, homePanel_,
                                                    housePart_[0], housePart_[1], paintbrush_, rash_, syringe_};
  for (eng::Node* n : tools) n->stopAllActions();
}

bool GamePlaySceneFreeze::onTouchBegan(const eng::Touch& touch) {
  if (!isSceneTouchEnable()) return false;
  const Vec2 gl = touch.location();
  const Vec2 p = toNode(gl);
  if (promotionBusy()) return false;

  iMover(6, pupil_, pupilRest_, p);
  particles_.trail->setPosition(p);
  particles_.trail->reset();

  if (hit(homeButton_, p)) {
    disableSceneTouch();
    stopAllActions();
    stopStepSequences();
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    eng::Settings::instance().setInt(keys::HandPointerPosition, 1);
    eng::InputRouter::instance().removeAll();
    runWithInterScene(GamePlaySceneSelection::createScene());
    return true;  // the scene is being left: nothing else in it may start
  }
  if (hit(nextButton_, p)) {
    eng::InputRouter::instance().removeAll();
    stopAllActions();
    stopStepSequences();
    stopAllEffect();
    playEffect("sounds/selection.mp3");
    runScene(GamePlaySceneOctupusStuck::createScene());
    return false;
  }
  if (hit(moreGame_, p)) openMoreApps();

  if (!touchArmed(p, gl)) return true;

  particles_.trail->setPosition(p);
  particles_.trail->reset();
  return true;
}

bool GamePlaySceneFreeze::touchArmed(Vec2 p, Vec2 gl) {
  const Vec2 trayPoint = tray_->toNode(gl);
  auto armed = [this](bool& ready, bool on) {
    if (!ready || !on) return false;
    playEffect("sounds/selection.mp3");
    return true;
  };
  auto trayHit = [&](int n) { return hit(trayButton_[n - 1], trayPoint); };
  auto button = [this](int n) { return trayButton_[n - 1]; };

  if (armed(tray1Ready_, trayHit(1))) {
    panel_->setVisible(true);
    tray1Ready_ = false;
    button(1)->stopAllActions();
    step0();
  }
  if (armed(switchOnReady_, hit(switchOn_, p))) {
    switchOnReady_ = false;
    switchOn_->stopAllActions();
    switchOn_->setVisible(false);
    step1();
  }
  if (armed(switchOffReady_, hit(switchOff_, p))) {
    switchOffReady_ = false;
    switchOff_->stopAllActions();
    switchOff_->setVisible(false);
    panelTimeline_->gotoFrameAndPause(340);
    step2();
  }
  if (armed(bowlReady_, hit(bowl_, p))) {
    bowlHeld_ = true;
    bowl_->stopAllActions();  // a release's way home ends here
    panelTimeline_->gotoFrameAndPause(390);
  }
  if (armed(tickPouredReady_, hit(tick_, p))) {
    tickPouredReady_ = false;
    tick_->setVisible(false);
    panelTimeline_->gotoFrameAndPause(340);
    step4();
  }
  for (int k = 0; k < 5; ++k) {
    if (armed(jugReady_[k], hit(jug_, p))) {
      jugHeld_[k] = true;
      jug_->stopAllActions();
      hand_.showAt(kJugHint[k]);
    }
  }
  if (armed(tray2Ready_, trayHit(2))) {
    tray2Ready_ = false;
    button(2)->stopAllActions();
    step10();
  }
  for (int i = 0; i < 6; ++i) {
    if (armed(litterPickable_[i], hit(litter_[i], p))) {
      litter_[i]->setVisible(true);
      litter_[i]->stopAllActions();
      activity::pickedUpAgain(this, i, litter_[i]);
      selectedLitter_ = i;
      litterHeld_[i] = true;
      hand_.showAt(kLitterHint);
      return false;  // one piece of litter at a time: nothing else in this touch
    }
  }
  if (armed(tray3Ready_, trayHit(3))) {
    tray3Ready_ = false;
    button(3)->stopAllActions();
    step12();
  }
  if (armed(brushReady_, hit(brush_, p))) {
    brushHeld_ = true;
    brush_->stopAllActions();
    hand_.showAt(kBrushHint);
    mainTimeline_->gotoFrameAndPause(415);
  }
  if (armed(tray4Ready_, trayHit(4))) {
    tray4Ready_ = false;
    button(4)->stopAllActions();
    step14();
  }
  if (armed(glueReady_, hit(glue_, p))) {
    glueHeld_ = true;
    glue_->stopAllActions();
    iceTimeline_[4]->gotoFrameAndPause(375);
  }
  const Vec2 worksPoint = houseWorks_->toNode(gl);
  constexpr float kPartPause[2] = {570, 700};
  for (int n = 0; n < 2; ++n) {
    if (armed(partReady_[n], hit(housePart_[n], worksPoint))) {
      partHeld_[n] = true;
      housePart_[n]->stopAllActions();
      iceTimeline_[4]->gotoFrameAndPause(kPartPause[n]);
      hand_.hide();
    }
  }
  if (armed(tickPartsReady_, hit(tick_, p))) {
    tickPartsReady_ = false;
    tick_->setVisible(false);
    step18();
  }
  if (armed(tray5Ready_, trayHit(5))) {
    bandageHeld_ = true;
    bandage_->stopAllActions();
    button(5)->stopAllActions();
    trayItem_[4]->setVisible(false);
    bandage_->setVisible(true);
    hand_.showAt(kBandageHint);
  }
  if (armed(tray6Ready_, trayHit(6))) {
    tray6Ready_ = false;
    button(6)->stopAllActions();
    step20();
  }
  if (armed(syringeReady_, hit(syringe_, p))) {
    syringeReady_ = false;
    step21();
  }
  if (armed(tray7Ready_, trayHit(7))) {
    tray7Ready_ = false;
    button(7)->stopAllActions();
    colourPanel_->setVisible(true);
    step22();
  }
  const Vec2 colourPoint = colourPanel_->toNode(gl);
  for (int page = 1; page <= 2; ++page) {
    if (armed(colourPageEnabled_[page - 1], hit(colourPage_[page - 1], colourPoint)))
      showPage(swatch_, swatchEnabled_, colourPageEnabled_, page);
  }
  for (int i = 0; i < 6; ++i) {
    if (armed(swatchEnabled_[i], hit(swatch_[i], colourPoint))) chooseColour(i + 1);
  }
  if (armed(tickColourReady_, hit(tick_, p))) {
    tickColourReady_ = false;
    step24();
  }
  if (armed(paintbrushReady_, hit(paintbrush_, p))) {
    paintbrushHeld_ = true;
    paintbrush_->stopAllActions();
    mainTimeline_->gotoFrameAndPause(1165);
  }
  if (armed(tray8Ready_, trayHit(8))) {
    tray8Ready_ = false;
    button(8)->stopAllActions();
    homePanel_->setVisible(true);
    step26();
  }
  const Vec2 homePoint = homePanel_->toNode(gl);
  for (int page = 1; page <= 2; ++page) {
    if (armed(homePageEnabled_[page - 1], hit(homePage_[page - 1], homePoint)))
      showPage(homeChoice_, homeChoiceEnabled_, homePageEnabled_, page);
  }
  for (int i = 0; i < 6; ++i) {
    if (armed(homeChoiceEnabled_[i], hit(homeChoice_[i], homePoint))) chooseHome(i + 1);
  }
  if (armed(tickHomeReady_, hit(tick_, p))) {
    tickHomeReady_ = false;
    step28();
  }
  return true;
}

void GamePlaySceneFreeze::onTouchMoved(const eng::Touch& touch) {
  const Vec2 p = toNode(touch.location());
  particles_.trail->setPosition(p);
  iMover(6, pupil_, pupilRest_, p);
  dragTools(p);
}

void GamePlaySceneFreeze::dragTools(Vec2 p) {
  // Follows the finger; true when the tool landed on its target.
  auto drag = [this, p](eng::Node* tool, const eng::Node* target) {
    tool->setPosition(p);
    particles_.trail->stop();
    return target && meets(tool, target);
  };

  if (bowlReady_ && bowlHeld_ && drag(bowl_, SceneFile::child(panel_, "jugPart"))) {
    bowlReady_ = bowlHeld_ = false;
    step3();
  }
  for (int k = 0; k < 5; ++k) {
    if (!jugReady_[k] || !jugHeld_[k]) continue;
    if (drag(jug_, k < 4 ? ice_[k] : tick_)) {
      hand_.hide();
      jugReady_[k] = jugHeld_[k] = false;
      pourJug(k + 1);
    }
  }
  const int i = selectedLitter_;
  if (litterPickable_[i] && litterHeld_[i] && drag(litter_[i], SceneFile::child(root_, "binBack"))) {
    hand_.hide();
    litterPickable_[i] = litterHeld_[i] = false;
    disableSceneTouch();
    ++binned_;
    litterBinned(i);
  }
  if (brushReady_ && brushHeld_) {
    eng::Node* dust = SceneFile::child(root_, "dust");
    auto fade = [dust] { dust->setOpacity(static_cast<std::uint8_t>(dust->opacity() - 1)); };
    if (drag(brush_, dust) && rub(dustParticles_, "sounds/brush_hair.mp3", fade)) {
      brushReady_ = brushHeld_ = false;
      brushDone();
    }
  }
  if (glueReady_ && glueHeld_ && drag(glue_, nailSpot_[0])) {
    hand_.hide();
    glueReady_ = glueHeld_ = false;
    step15();
  }
  for (int n = 0; n < 2; ++n) {
    if (partReady_[n] && partHeld_[n] && drag(housePart_[n], nailSpot_[n])) {
      hand_.hide();
      partReady_[n] = partHeld_[n] = false;
      n == 0 ? step16() : step17();
    }
  }
  if (tray5Ready_ && bandageHeld_) {
    auto fade = [this] {
      rash_->setOpacity(static_cast<std::uint8_t>(rash_->opacity() - 1));
      bandageOverlay_->setOpacity(static_cast<std::uint8_t>(bandageOverlay_->opacity() + 1));
    };
    if (drag(bandage_, SceneFile::child(root_, "dummy")) && rub(nullptr, "sounds/cotton.mp3", fade)) {
      tray5Ready_ = bandageHeld_ = false;
      bandageDone();
    }
  }
  if (paintbrushReady_ && paintbrushHeld_) {
    auto fade = [this] { housePaint_->setOpacity(static_cast<std::uint8_t>(housePaint_->opacity() + 1)); };
    if (drag(paintbrush_, house_) && rub(paintParticles_, "sounds/paint-brush.mp3", fade)) {
      paintbrushReady_ = paintbrushHeld_ = false;
      paintDone();
    }
  }
}

bool GamePlaySceneFreeze::rub(eng::Emitter* particles, const char* sound, const std::function<void()>& fade) {
  bar_.show();
  hand_.hide();
  if (particles && !particles->active()) particles->reset();
  if (!rubSound_) {
    rubSound_ = true;
    playEffect(sound, true);
  }
  if (bar_.fill() < 1.0f) {
    fade();
    bar_.advance();
    bar_.show();
    return false;
  }
  rubSound_ = false;
  return true;
}

void GamePlaySceneFreeze::onTouchEnded(const eng::Touch&) {
  particles_.trail->stop();
  pupil_->setPosition(pupilRest_);
  releaseTools();
}

void GamePlaySceneFreeze::onTouchCancelled(const eng::Touch& touch) { onTouchEnded(touch); }

void GamePlaySceneFreeze::stopRubSound() {
  stopAllEffect();
  rubSound_ = false;
}

void GamePlaySceneFreeze::releaseTools() {
  auto goHome = [](eng::Node* tool, Vec2 home, std::function<void()> then) {
    activity::sendHomeThen(tool, home, kHomeSeconds, kHomeSeconds, std::move(then));
  };

  if (bowlHeld_) {
    bowlHeld_ = false;
    stopRubSound();
    goHome(bowl_, kBowlHome, [this] { panelTimeline_->play("hand1", true); });
  }
  for (int k = 0; k < 5; ++k) {
    if (!jugHeld_[k]) continue;
    jugHeld_[k] = false;
    stopRubSound();
    hand_.hide();
    goHome(jug_, k < 4 ? kJugHome : kJugLastHome, [this] { activity::pulse(*this, jug_); });
  }
  const int i = selectedLitter_;
  if (litterHeld_[i]) {
    litterHeld_[i] = false;
    hand_.hide();
    // The pulse comes from the layer 0.2 s after the release; picking the
    // item up again ends it there (one slot per item, as all of them may be
    // pickable).
    activity::sendHomeThenOnLayer(this, i, litter_[i], litterRest_[i], kHomeSeconds, kHomeSeconds,
                                  [this, i] { activity::pulse(*this, litter_[i]); });
  }
  if (brushHeld_) {
    brushHeld_ = false;
    stopRubSound();
    dustParticles_->stop();
    hand_.hide();
    goHome(brush_, kBrushHome, [this] { mainTimeline_->play("brushBlink", true); });
  }
  // The glue, the parts and the bandage stop the dust particles too, as the
  // brush does (they are long stopped by then).
  if (glueHeld_) {
    glueHeld_ = false;
    stopRubSound();
    dustParticles_->stop();
    hand_.hide();
    goHome(glue_, kGlueHome, [this] { iceTimeline_[4]->play("glueHand", true); });
  }
  const char* const partHint[2] = {"hand1", "hand2"};
  for (int n = 0; n < 2; ++n) {
    if (!partHeld_[n]) continue;
    partHeld_[n] = false;
    stopRubSound();
    dustParticles_->stop();
    hand_.hide();
    goHome(housePart_[n], kPartHome[n], [this, hint = partHint[n]] { iceTimeline_[4]->play(hint, true); });
  }
  if (bandageHeld_) {
    bandageHeld_ = false;
    stopRubSound();
    dustParticles_->stop();
    hand_.hide();
    goHome(bandage_, kBandageHome, [this] {
      bandage_->setVisible(false);
      trayItem_[4]->setVisible(true);
      activity::pulse(*this, trayButton_[4]);
    });
  }
  if (paintbrushHeld_) {
    paintbrushHeld_ = false;
    stopRubSound();
    paintParticles_->stop();
    goHome(paintbrush_, kPaintbrushHome, [this] { mainTimeline_->play("hand", true); });
  }
}
