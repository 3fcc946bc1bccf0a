// The ship-repair scene's script: the opening sequence once the big banner
// is closed, then the 23 steps. Each step clears what armed it and runs one
// action sequence whose last callback arms the next step. WT1 to WT3 are the
// working timelines, MT the main timeline.
#include "engine/action/action.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "game/activities/ship/ship_scene.h"
#include "game/activities/ship/ship_tables.h"
#include "game/completion/level_up.h"

namespace act = eng::act;
using act::call;
using act::delay;
using act::sequence;
using eng::Vec2;
using namespace level3;

namespace {

constexpr Vec2 kHintAtFish = {620, 230};
constexpr Vec2 kPaintbrushAway = {1302.92f, 289.45f};
constexpr Vec2 kColourTickAt = {175, 460};
constexpr Vec2 kPickedHome = {48, 300};
constexpr int kLevelUpZ = 20;

std::string n(int i) { return std::to_string(i); }

}  // namespace

// --- opening sequence --------------------------------------------------------------

void GamePlaySceneLevel3::openingSequence() {
  eng::Timeline* wt1 = workingTimelines_[0];
  wt1->play("fish1", true);
  runAction(sequence({
      delay(9),
      call([wt1] { wt1->play("sharkIn", false); }),
      delay(6),
      call([this, wt1] {
        wt1->play("sharkEnjoy", true);
        mainTimeline_->play("gridIn", false);  // the tool tray slides in
        rash_->setOpacity(255);
        eyeOverlay_->setVisible(true);
      }),
      delay(1),
      call([this] {
        activity::pulse(*this, toolButtons_[0]);
        ready_[0] = true;
      }),
  }));
}

// --- first act: the fish ---------------------------------------------------------------

// 0. Tool button 1 brings the cage down on the fish; then the key comes in.
void GamePlaySceneLevel3::step0CageIn() {
  ready_[0] = false;
  eng::Timeline* wt1 = workingTimelines_[0];
  runAction(sequence({
      delay(0.2f),
      call([wt1] { wt1->play("cageIn", false); }),
      delay(2),
      call([this, wt1] {
        activity::celebrationBurst(*this, particles_.explosion);
        wt1->play("cought", true);
      }),
      delay(3),
      call([wt1] { wt1->play("keyIn", false); }),
      delay(1),
      call([this, wt1] {
        wt1->play("keyBlink", true);
        ready_[1] = true;
      }),
  }));
}

// 1. The key turned in the lock: the cage leaves, the hand points at the fish.
void GamePlaySceneLevel3::step1KeyTurned() {
  ready_[1] = false;
  held_[1] = false;
  handHint_.hide();
  eng::Timeline* wt1 = workingTimelines_[0];
  key_->runAction(sequence({
      delay(0.2f),
      call([wt1] { wt1->play("keyMove", false); }),
      delay(2.3f),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.5f),
      call([wt1] { wt1->play("cageOut", false); }),
      delay(1.5f),
      call([this] {
        handHint_.showAt(kHintAtFish);
        ready_[2] = true;
      }),
  }));
}

// 2. The freed fish tapped: it comes closer; tool button 2 pulses.
void GamePlaySceneLevel3::step2FishTapped() {
  handHint_.hide();
  ready_[2] = false;
  eng::Timeline* wt1 = workingTimelines_[0];
  runAction(sequence({
      delay(0.2f),
      call([wt1] { wt1->play("fishBig", false); }),
      delay(2),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.5f),
      call([this] {
        activity::pulse(*this, toolButtons_[1]);
        ready_[3] = true;
      }),
  }));
}

// 3. The bar is full: the rash is gone and the bandage goes back.
void GamePlaySceneLevel3::step3Bandaged() {
  stopAllEffect();
  rubBar_.emptyAndHide();
  rubSound_ = false;
  rash_->setOpacity(0);
  bandageOverlay_->setOpacity(255);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  ready_[3] = false;
  held_[3] = false;
  bandageOverlay_->runAction(sequence({
      call([this] { playEffect("sounds/level1/dirtdone.mp3"); }),
      act::moveTo(0.2f, kBandageHome),
      call([this] {
        bandage_->setVisible(false);
        toolItems_[1]->setVisible(true);
      }),
      delay(0.2f),
      call([this] { activity::cheer(*this); }),
      delay(0.5f),
      call([this] {
        activity::pulse(*this, toolButtons_[2]);
        ready_[4] = true;
      }),
  }));
}

// 4. Tool button 3 brings the stethoscope in.
void GamePlaySceneLevel3::step4StethoscopeIn() {
  ready_[4] = false;
  eng::Timeline* wt1 = workingTimelines_[0];
  runAction(sequence({
      delay(0.2f),
      call([wt1] { wt1->play("bpIn", false); }),
      delay(2),
      call([wt1] { wt1->play("bpBlink", true); }),
      delay(0.5f),
      call([this] { ready_[5] = true; }),
  }));
}

// 5. The stethoscope on the body: a long listen; tool button 4 pulses.
void GamePlaySceneLevel3::step5Listened() {
  handHint_.hide();
  ready_[5] = false;
  held_[5] = false;
  eng::Timeline* wt1 = workingTimelines_[0];
  stethoscope_->runAction(sequence({
      delay(0.2f),
      call([this, wt1] {
        wt1->play("bpMove", false);
        playEffect("sounds/stethoscope.mp3", true);
      }),
      delay(8),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.5f),
      call([this] {
        eyeOverlay_->setVisible(false);
        activity::pulse(*this, toolButtons_[3]);
        ready_[6] = true;
      }),
  }));
}

// 6. Tool button 4 brings the syringe in.
void GamePlaySceneLevel3::step6SyringeIn() {
  ready_[6] = false;
  eng::Timeline* mt = mainTimeline_;
  runAction(sequence({
      delay(0.2f),
      call([mt] { mt->play("sringeIn", false); }),
      delay(2),
      call([mt] { mt->play("sringeBlink", true); }),
      delay(0.5f),
      call([this] { ready_[7] = true; }),
  }));
}

// 7. The injection: the fish swims off and the tray shows buttons 5 to 8.
void GamePlaySceneLevel3::step7Injected() {
  handHint_.hide();
  ready_[7] = false;
  held_[7] = false;
  eng::Timeline* mt = mainTimeline_;
  eng::Timeline* wt1 = workingTimelines_[0];
  syringe_->runAction(sequence({
      delay(0.2f),
      call([mt] { mt->play("sringeMove", false); }),
      delay(5),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.5f),
      call([mt, wt1] {
        mt->play("gridOut", false);
        wt1->play("fishOut", false);
      }),
      delay(2.5f),
      call([this] {
        activity::pulse(*this, toolButtons_[4]);
        ready_[8] = true;
      }),
  }));
}

// --- second act: the ship ----------------------------------------------------------------

// 8. Tool button 5 brings the ship and its four parts.
void GamePlaySceneLevel3::step8ShipIn() {
  ready_[8] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  runAction(sequence({
      delay(0.2f),
      call([wt2] { wt2->play("shipIn", false); }),
      delay(2),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.2f),
      call([wt2] { wt2->play("repairIn", false); }),
      delay(2),
      call([this, wt2] {
        wt2->play("itemBlink1", true);
        shipParts_.ready[0] = true;
      }),
  }));
}

// 9. Ship part i fitted; the next part blinks, or after the fourth button 6.
void GamePlaySceneLevel3::step9PartFitted(int i) {
  handHint_.hide();
  shipParts_.ready[i] = false;
  shipParts_.held[i] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  playEffect("sounds/drag-pieces.mp3");
  wt2->play("itemMove" + n(i + 1), false);
  if (i == 3) {
    runAction(sequence({
        delay(1.5f),
        call([this] {
          playEffect("sounds/completion.mp3");
          particles_.explosion->reset();
          activity::cheer(*this);
        }),
        delay(0.7f),
        call([this] {
          activity::pulse(*this, toolButtons_[5]);
          ready_[9] = true;
        }),
        delay(1),
    }));
  } else {
    runAction(sequence({
        delay(1.5f),
        call([this, wt2, i] {
          activity::cheer(*this);
          particles_.explosion->reset();
          shipParts_.ready[i + 1] = true;
          wt2->play("itemBlink" + n(i + 2), true);
        }),
    }));
  }
}

// 10. Tool button 6 brings the four nails.
void GamePlaySceneLevel3::step10NailsIn() {
  ready_[9] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  runAction(sequence({
      delay(0.2f),
      call([this, wt2] {
        wt2->play("nailIn", false);
        playEffect("sounds/nails.mp3");
      }),
      delay(2),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.2f),
      call([this, wt2] {
        wt2->play("nailBlink1", true);
        nails_.ready[0] = true;
      }),
  }));
}

// 11. Nail i placed; the next nail blinks, or after the fourth button 7.
void GamePlaySceneLevel3::step11NailPlaced(int i) {
  handHint_.hide();
  nails_.ready[i] = false;
  nails_.held[i] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  wt2->play("nailMove" + n(i + 1), false);
  playEffect("sounds/drag-pieces.mp3");
  if (i == 3) {
    runAction(sequence({
        delay(1.5f),
        call([this] {
          playEffect("sounds/completion.mp3");
          particles_.explosion->reset();
          activity::cheer(*this);
        }),
        delay(1.5f),
        call([this] {
          activity::pulse(*this, toolButtons_[6]);
          ready_[10] = true;
        }),
    }));
  } else {
    runAction(sequence({
        delay(1.5f),
        call([this, wt2, i] {
          activity::cheer(*this);
          particles_.explosion->reset();
          nails_.ready[i + 1] = true;
          wt2->play("nailBlink" + n(i + 2), true);
        }),
    }));
  }
}

// 12. Tool button 7 brings the hammer.
void GamePlaySceneLevel3::step12HammerIn() {
  ready_[10] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  runAction(sequence({
      delay(0.2f),
      call([wt2] { wt2->play("hammerIn", false); }),
      delay(2),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(0.2f),
      call([this, wt2] {
        wt2->play("hammerBlink1", true);
        hammerMarks_.ready[0] = true;
      }),
  }));
}

// 13. Nail i hammered in; the next mark, or after the fourth button 8.
void GamePlaySceneLevel3::step13Hammered(int i) {
  hammerMarks_.nodes[i]->setVisible(false);
  hammerMarks_.ready[i] = false;
  hammerMarks_.held[i] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  wt2->play("hammerMove" + n(i + 1), false);
  playEffect("sounds/hammer.mp3", true);
  if (i == 3) {
    runAction(sequence({
        delay(5),
        call([this] {
          stopAllEffect();
          playEffect("sounds/completion.mp3");
          particles_.explosion->reset();
          activity::cheer(*this);
        }),
        delay(1.5f),
        call([this] {
          activity::pulse(*this, toolButtons_[7]);
          ready_[11] = true;
        }),
    }));
  } else {
    runAction(sequence({
        delay(5),
        call([this, wt2, i] {
          stopAllEffect();
          activity::cheer(*this);
          particles_.explosion->reset();
          hammerMarks_.ready[i + 1] = true;
          wt2->play("hammerBlink" + n(i + 2), true);
        }),
    }));
  }
}

// 14. Tool button 8 opens the bench with the first set of pieces.
void GamePlaySceneLevel3::step14PiecesIn() {
  ready_[11] = false;
  eng::Timeline* wt3 = workingTimelines_[2];
  runAction(sequence({
      delay(0.2f),
      call([this] {
        workingNodes_[2]->setVisible(true);
        activity::celebrationBurst(*this, particles_.explosion);
      }),
      delay(1),
      call([wt3] { wt3->play("partsIn1", false); }),
      delay(2),
      call([this, wt3] {
        wt3->play("hand1", true);
        pieceSets_[0].ready[0] = true;
      }),
  }));
}

// 15 to 17. Piece i of a set on its slot; the next piece, the next set, or
// after the last set the tick.
void GamePlaySceneLevel3::step15to17PiecePlaced(int s, int i) {
  PieceSet& set = pieceSets_[s];
  set.ready[i] = false;
  set.held[i] = false;
  eng::Timeline* wt3 = workingTimelines_[2];
  wt3->play(set.prefix + n(i + 1), false);
  playEffect("sounds/drag-pieces.mp3");
  if (i < 2) {
    runAction(sequence({
        delay(1.5f),
        call([this, wt3, s, i] {
          activity::cheer(*this);
          particles_.explosion->reset();
          pieceSets_[s].ready[i + 1] = true;
          wt3->play(pieceSets_[s].hint + n(i + 2), true);
        }),
    }));
    return;
  }
  auto setDone = call([this] {
    playEffect("sounds/completion.mp3");
    particles_.explosion->reset();
    activity::cheer(*this);
  });
  if (s < 2) {
    // The next set comes in; its first hint loops.
    const std::string in = "partsIn" + n(s + 2);
    const std::string hint = std::string(pieceSets_[s + 1].hint) + "1";
    runAction(sequence({
        delay(1.5f),
        setDone,
        delay(1.5f),
        call([wt3, in] { wt3->play(in, false); }),
        delay(1.5f),
        call([this, wt3, hint, s] {
          wt3->play(hint, true);
          pieceSets_[s + 1].ready[0] = true;
        }),
    }));
  } else {
    runAction(sequence({
        delay(1.5f),
        setDone,
        delay(1.5f),
        call([this] {
          tickButton_->setVisible(true);
          ready_[12] = true;
        }),
        delay(1.5f),
    }));
  }
}

// 18. The tick: the bench goes, the flag goes up, the tray leaves for good.
void GamePlaySceneLevel3::step18Ticked() {
  tickButton_->setVisible(false);
  ready_[12] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  eng::Timeline* wt3 = workingTimelines_[2];
  eng::Timeline* mt = mainTimeline_;
  runAction(sequence({
      delay(0.2f),
      call([wt3] { wt3->play("out", false); }),
      call([wt2, wt3] {
        wt3->gotoFrameAndPause(kPiecesOutFrame);
        wt2->play("flagMove", false);
      }),
      delay(0.5f),
      call([this] { activity::celebrationBurst(*this, particles_.explosion); }),
      delay(2),
      call([this, mt] {
        mt->play("gridOut1", false);
        activity::celebrationBurst(*this, particles_.explosion);
      }),
      delay(2.5f),
      call([this] {
        activity::pulse(*this, paintButton_);
        ready_[13] = true;
      }),
  }));
}

// 19. The paint button opens the colour panel on its first page.
void GamePlaySceneLevel3::step19PaintOpened() {
  paintButton_->stopAllActions();
  ready_[13] = false;
  colourPanel_->setVisible(true);
  runAction(sequence({
      delay(0.2f),
      call([this] {
        colourPageEnabled_ = {true, true};
        showSwatches(0, 2, true);
        showSwatches(3, 5, false);
      }),
  }));
}

// 20. A swatch chooses the paint (the ship paint is still clear), then the tick.
void GamePlaySceneLevel3::step20Swatch(int i) {
  shipPaint_->setPicture("ship/" + n(i) + ".png");
  shipPaint_->setVisible(true);
  paintbrush_->setVisible(true);
  tickButton_->setVisible(true);
  tickButton_->setPosition(kColourTickAt);
  ready_[14] = true;
}

void GamePlaySceneLevel3::step20Ticked() {
  tickButton_->setVisible(false);
  swatchEnabled_.fill(false);
  // The hidden panel's page buttons would show its swatches again and let
  // a tap recolour the ship after it is painted.
  colourPageEnabled_.fill(false);
  colourPanel_->setVisible(false);
  ready_[14] = false;
  eng::Timeline* wt2 = workingTimelines_[1];
  runAction(sequence({
      delay(0.2f),
      call([this, wt2] {
        wt2->play("hand", true);
        ready_[16] = true;
      }),
  }));
}

// 21. The bar is full: the ship is painted; the category buttons open.
void GamePlaySceneLevel3::step21Painted() {
  stopAllEffect();
  rubBar_.emptyAndHide();
  paintParticles_->stop();
  rubSound_ = false;
  shipPaint_->setOpacity(255);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  ready_[16] = false;
  held_[16] = false;
  eng::Timeline* mt = mainTimeline_;
  paintbrush_->runAction(sequence({
      call([this] { playEffect("sounds/level1/dirtdone.mp3"); }),
      act::moveTo(0.2f, kPaintbrushAway),
      call([this] { paintbrush_->setVisible(false); }),
      delay(0.2f),
      call([this] { activity::cheer(*this); }),
      delay(0.5f),
      call([this, mt] {
        mt->play("blink", true);
        categoryEnabled_ = {true, true};
        pageForwardEnabled_ = true;
        pageBackEnabled_ = true;
      }),
  }));
}

// --- third act: the decorations -----------------------------------------------------------

// 22. A chosen picture dropped on the mark of its category. A second picture
// of a category replaces the first; one of each completes the activity.
void GamePlaySceneLevel3::step22Dropped(int k) {
  categoryPending_[k] = false;
  if (!categoryPending_[0] && !categoryPending_[1]) complete();
  itemPicked_ = false;
  itemHeld_ = false;
  dropMarks_[k]->setVisible(false);
  // The picture is the one dropped now, even if another is chosen meanwhile.
  const std::string full = categoryFolders_[k] + n(selectedPicture_ + 1) + ".png";
  eng::Picture* placed = placedPictures_[k];
  eng::Picture* picked = pickedPicture_;
  // The picked picture glides onto the mark; a picture picked from the tray
  // meanwhile ends the glide and stays in the hand. The dropped one is placed
  // and cheered all the same, from the scene.
  activity::sendAway(picked, dropPositions_[k], 0.4f);
  const int pick = picks_;
  runAction(sequence({
      delay(0.4f),
      call([this, placed, picked, full, pick] {
        placed->setPicture(full);
        placed->setVisible(true);
        if (picks_ != pick) return;  // picked up again: it is in the hand
        picked->setVisible(false);
        picked->setPosition(kPickedHome);
      }),
      delay(0.5f),
      call([this] {
        playEffect("sounds/completion.mp3");
        particles_.explosion->reset();
        activity::cheer(*this);
      }),
      delay(3.333f),
      delay(1),
  }));
}

// Both categories done: the level-up menu for level 3, once per visit (the
// scene keeps taking touches under the menu, and a later drop that again
// finds both done changes nothing).
void GamePlaySceneLevel3::complete() {
  if (completed_) return;
  completed_ = true;
  playEffect("sounds/star-particles-2.mp3");
  LevelUp* menu = LevelUp::createLevelUp(nullptr, this, 3);
  addChild(menu, kLevelUpZ, "levelUp");
  menu->showLevel();
  nextButton_->setScale(0);
  homeButton_->setScale(0);
  hideSoundBtn();
}
