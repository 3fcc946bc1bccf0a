// The frozen fish script: what follows each of the child's actions, step by
// step. Every sequence ends by arming the next step (a ready flag, usually
// with a pulse); the touch handlers (freeze_touch.cpp) clear the flag and
// call the step.
#include <functional>
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/completion/level_up.h"

namespace act = eng::act;
using activity::celebrationBurst;
using activity::pulse;

namespace {

constexpr eng::Vec2 kSinkPlace{536.25f, -294.77f};       // below the screen: used brush, bandage
constexpr eng::Vec2 kPaintbrushAway{1302.92f, 289.45f};  // right of the screen
constexpr eng::Vec2 kTickChoice{175, 460};              // the tick beside the colour and home panels
constexpr int kLevelUpZ = 20;

// The animations the frozen fish play once they are free, fish 1 to 4.
const char* const kFreedFish[4] = {"Ani1", "Breathing", "Breathing", "ani1"};

eng::FiniteAction* wait(float seconds) { return act::delay(seconds); }
eng::FiniteAction* then(std::function<void()> fn) { return act::call(std::move(fn)); }
void run(eng::Node* on, std::vector<eng::FiniteAction*> items) { on->runAction(act::sequence(std::move(items))); }

}  // namespace

// 0: the first tray button opens the warm-water panel.
void GamePlaySceneFreeze::step0() {
  panel_->setVisible(true);
  run(this, {wait(2), then([this] {
               pulse(*this, switchOn_);
               switchOn_->setVisible(true);
               switchOnReady_ = true;
             })});
}

// 1: the switch on heats the water.
void GamePlaySceneFreeze::step1() {
  switchOn_->setVisible(false);
  run(this, {wait(0.4f), then([this] {
               panelTimeline_->play("bar", false);
               playEffect("sounds/fire.mp3", true);
             }),
             wait(2), then([this] { playEffect("sounds/heat-liquid.mp3", true); }),
             wait(8.5f), then([this] { celebrationBurst(*this, particles_.explosion); }),
             wait(0.5f), then([this] {
               pulse(*this, switchOff_);
               switchOff_->setVisible(true);
               switchOffReady_ = true;
             })});
}

// 2: the switch off; the hand shows the bowl the way to the jug.
void GamePlaySceneFreeze::step2() {
  switchOff_->setVisible(false);
  panelTimeline_->gotoFrameAndPause(340);
  celebrationBurst(*this, particles_.explosion);
  run(this, {wait(2), then([this] {
               panelTimeline_->play("hand1", true);
               bowlReady_ = true;
             })});
}

// 3: the bowl pours the warm water into the jug.
void GamePlaySceneFreeze::step3() {
  run(bowl_, {wait(0.2f), then([this] {
                panelTimeline_->play("bowlMove", false);
                playEffect("sounds/heat-liquid.mp3", true);
              }),
              wait(7), then([this] { celebrationBurst(*this, particles_.explosion); }),
              wait(0.5f), then([this] {
                tick_->setVisible(true);
                pulse(*this, tick_);
                tickPouredReady_ = true;
              })});
}

// 4: the tick puts the panel away and leaves the jug out.
void GamePlaySceneFreeze::step4() {
  tick_->setVisible(false);
  panelTimeline_->gotoFrameAndPause(340);
  celebrationBurst(*this, particles_.explosion);
  run(this, {wait(0.1f), then([this] { panelTimeline_->play("out", false); }),
             wait(1), then([this] {
               pulse(*this, jug_);
               jugReady_[0] = true;
             })});
}

// 5 to 9: the jug pours on ice block 1 to 5 (1-based); the ice melts. After
// the fourth the jug goes on to the fifth block, after the fifth the fish
// swim off and the tray offers the bin.
void GamePlaySceneFreeze::pourJug(int block) {
  const int k = block - 1;
  std::vector<eng::FiniteAction*> items = {
      wait(0.2f), then([this, block, k] {
        panelTimeline_->play("jug" + std::to_string(block), false);
        iceTimeline_[k]->play("ice1", false);
        playEffect("sounds/heat-liquid.mp3", true);
      }),
      wait(6), then([this] { celebrationBurst(*this, particles_.explosion); }),
      wait(0.5f)};
  if (block < 5) {
    items.push_back(then([this, k] {
      fishTimeline_[k]->play(kFreedFish[k], true);
      pulse(*this, jug_);
      jugReady_[k + 1] = true;
    }));
  } else {
    items.insert(items.end(), {then([this] { mainTimeline_->play("fishesOut", false); }),
                               wait(2), then([this] {
                                 pulse(*this, trayButton_[1]);
                                 tray2Ready_ = true;
                               })});
  }
  run(jug_, std::move(items));
}

// 10: the bin comes in and the litter waits to be picked up.
void GamePlaySceneFreeze::step10() {
  run(this, {wait(1), then([this] {
               mainTimeline_->play("binIn", false);
               playEffect("sounds/bin.mp3");
             }),
             wait(2), then([this] {
               for (int i = 0; i < 6; ++i) {
                 pulse(*this, litter_[i]);
                 litterPickable_[i] = true;
               }
             })});
}

// 11: litter item `index` (0 to 5) went into the bin; the sixth counted drop
// takes the bin away and offers the brush.
void GamePlaySceneFreeze::litterBinned(int index) {
  disableSceneTouch();
  droppedLitter_->setPicture("Level1/" + std::to_string(index + 1) + ".png");
  litter_[index]->setVisible(false);
  mainTimeline_->play("itemDrop", false);
  playEffect("sounds/item-put-in-bin.mp3");
  if (binned_ != 6) {
    run(this, {wait(1.5f), then([this, index] {
                 enableSceneTouch();
                 activity::cheer(*this);
                 particles_.explosion->reset();
                 if (index + 1 < 6) litterPickable_[index + 1] = true;
               })});
    return;
  }
  run(this, {wait(1.5f), then([this] {
               playEffect("sounds/completion.mp3");
               enableSceneTouch();
               particles_.explosion->reset();
               celebrationBurst(*this, particles_.explosion);
             }),
             wait(0.7f), then([this] { mainTimeline_->play("binOut", false); }),
             wait(1), then([this] {
               for (int i = 0; i < 6; ++i) {
                 litter_[i]->setVisible(false);
                 litterPickable_[i] = false;
                 litterHeld_[i] = false;
                 litter_[i]->setScale(0);
               }
               pulse(*this, trayButton_[2]);
               enableSceneTouch();
               tray3Ready_ = true;
             })});
}

// 12: the brush comes in.
void GamePlaySceneFreeze::step12() {
  run(this, {wait(1), then([this] { mainTimeline_->play("brushIn", false); }),
             wait(2), then([this] {
               mainTimeline_->play("brushBlink", true);
               brushReady_ = true;
             })});
}

// 13: the dust is scrubbed off.
void GamePlaySceneFreeze::brushDone() {
  stopAllEffect();
  bar_.emptyAndHide();
  dustParticles_->stop();
  eng::SceneFile::child(root_, "dust")->setOpacity(0);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  run(brush_, {then([this] { playEffect("sounds/brush-rub-on-floor.mp3"); }),
               act::moveTo(0.2f, kSinkPlace), act::hide(),
               wait(0.2f), then([this] { celebrationBurst(*this, particles_.explosion); }),
               wait(0.5f), then([this] {
                 pulse(*this, trayButton_[3]);
                 tray4Ready_ = true;
               })});
}

// 14: the house comes out of its ice and the glue is brought.
void GamePlaySceneFreeze::step14() {
  eng::Timeline* house = iceTimeline_[4];
  run(this, {wait(1), then([house] { house->play("houseIn", false); }),
             wait(2), then([house] { house->play("glueIn", false); }),
             wait(2), then([this, house] {
               house->play("glueHand", true);
               glueReady_ = true;
             })});
}

// 15: the glue is put on the first nail spot.
void GamePlaySceneFreeze::step15() {
  eng::Timeline* house = iceTimeline_[4];
  run(glue_, {wait(0.2f), then([house] { house->play("glueMove", false); }),
              wait(5), then([this] { celebrationBurst(*this, particles_.explosion); }),
              wait(0.5f), then([this, house] {
                house->play("hand1", true);
                partReady_[0] = true;
              })});
}

// 16: the first part of the house goes on.
void GamePlaySceneFreeze::step16() {
  eng::Timeline* house = iceTimeline_[4];
  run(housePart_[0], {wait(0.2f), then([house] { house->play("part1Move", false); }),
                      wait(1), then([this] { celebrationBurst(*this, particles_.explosion); }),
                      wait(0.5f), then([this, house] {
                        house->play("hand2", true);
                        partReady_[1] = true;
                      })});
}

// 17: the second part goes on; the tick confirms the house.
void GamePlaySceneFreeze::step17() {
  eng::Timeline* house = iceTimeline_[4];
  run(housePart_[1], {wait(0.2f), then([house] { house->play("part2Move", false); }),
                      wait(1), then([this] { celebrationBurst(*this, particles_.explosion); }),
                      wait(1), then([this] {
                        tick_->setVisible(true);
                        tickPartsReady_ = true;
                      })});
}

// 18: the house is done; the tray turns its page and the main fish comes
// closer for its bandage.
void GamePlaySceneFreeze::step18() {
  tick_->setVisible(false);
  run(this, {wait(0.4f), then([this] { iceTimeline_[4]->play("houseOut", false); }),
             wait(0.5f), then([this] {
               celebrationBurst(*this, particles_.explosion);
               mainTimeline_->play("gridOut", false);
             }),
             wait(3), then([this] {
               mainTimeline_->play("fishIn", false);
               celebrationBurst(*this, particles_.explosion);
             }),
             wait(1.5f), then([this] {
               pulse(*this, trayButton_[4]);
               tray5Ready_ = true;
             })});
}

// 19: the bandage is rubbed over the rash.
void GamePlaySceneFreeze::bandageDone() {
  stopAllEffect();
  bar_.emptyAndHide();
  rash_->setOpacity(0);
  bandageOverlay_->setOpacity(255);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  run(rash_, {then([this] { playEffect("sounds/level1/dirtdone.mp3"); }),
              act::moveTo(0.2f, kSinkPlace), then([this] {
                bandage_->setVisible(false);
                trayItem_[4]->setVisible(true);
              }),
              wait(0.2f), then([this] { celebrationBurst(*this, particles_.explosion); }),
              wait(0.5f), then([this] {
                pulse(*this, trayButton_[5]);
                tray6Ready_ = true;
              })});
}

// 20: the syringe comes in.
void GamePlaySceneFreeze::step20() {
  run(this, {wait(1), then([this] { mainTimeline_->play("sringeIn", false); }),
             wait(2), then([this] {
               mainTimeline_->play("sringeBlink", true);
               syringeReady_ = true;
             })});
}

// 21: the injection; the main fish swims back.
void GamePlaySceneFreeze::step21() {
  run(syringe_, {wait(1), then([this] { mainTimeline_->play("sringeApply", false); }),
                 wait(4.5f), then([this] { mainTimeline_->play("fishout", false); }),
                 wait(1.5f), then([this] { celebrationBurst(*this, particles_.explosion); }),
                 wait(0.5f), then([this] {
                   pulse(*this, trayButton_[6]);
                   tray7Ready_ = true;
                 })});
}

// 22: the colour panel opens on its first page.
void GamePlaySceneFreeze::step22() {
  run(syringe_, {wait(1), then([this] {
                   showPage(swatch_, swatchEnabled_, colourPageEnabled_, 1);
                   colourPageEnabled_ = {true, true};
                 })});
}

// 23: swatch `swatch` (1 to 6) was chosen; the child may choose again.
void GamePlaySceneFreeze::chooseColour(int swatch) {
  paintbrush_->setPicture("Brushes/" + std::to_string(swatch) + ".png");
  static_cast<eng::Picture*>(housePaint_)->setPicture("Brushes/house/" + std::to_string(swatch) + ".png");
  paintbrush_->setVisible(true);
  tick_->setPosition(kTickChoice);
  tick_->setVisible(true);
  tickColourReady_ = true;
}

// 24: the colour is confirmed; the hand shows the paintbrush.
void GamePlaySceneFreeze::step24() {
  tick_->setVisible(false);
  for (int i = 0; i < 6; ++i) {
    swatchEnabled_[i] = false;
    swatch_[i]->setScale(0);
  }
  // The page buttons go with their panel, so a tap where they were cannot
  // bring the swatches back and confirm a second time.
  colourPageEnabled_ = {false, false};
  colourPanel_->setVisible(false);
  colourPanel_->setScale(0);
  run(this, {wait(1), then([this] {
               mainTimeline_->play("hand", true);
               paintbrushReady_ = true;
             })});
}

// 25: the house is painted.
void GamePlaySceneFreeze::paintDone() {
  stopAllEffect();
  bar_.emptyAndHide();
  paintParticles_->stop();
  housePaint_->setOpacity(255);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  run(paintbrush_, {then([this] { playEffect("sounds/colorPaint.mp3"); }),
                    act::moveTo(0.2f, kPaintbrushAway), act::hide(),
                    wait(0.2f), then([this] { celebrationBurst(*this, particles_.explosion); }),
                    wait(0.5f), then([this] {
                      pulse(*this, trayButton_[7]);
                      tray8Ready_ = true;
                    })});
}

// 26: the home panel opens on its first page.
void GamePlaySceneFreeze::step26() {
  run(homePanel_, {wait(1), then([this] {
                     showPage(homeChoice_, homeChoiceEnabled_, homePageEnabled_, 1);
                     homePageEnabled_ = {true, true};
                   })});
}

// 27: home choice `choice` (1 to 6) was chosen; the child may choose again.
void GamePlaySceneFreeze::chooseHome(int choice) {
  chosenHome_->setPicture("Brushes/home/" + std::to_string(choice) + ".png");
  chosenHome_->setVisible(true);
  tick_->setPosition(kTickChoice);
  tick_->setVisible(true);
  tickHomeReady_ = true;
}

// 28: the home is confirmed; the tray goes and the level is complete.
void GamePlaySceneFreeze::step28() {
  tick_->setVisible(false);
  homeChoiceEnabled_ = {};
  homePageEnabled_ = {false, false};  // as in step 24: no second confirmation
  homePanel_->setVisible(false);
  run(this, {wait(1), then([this] { mainTimeline_->play("gridGo", false); }),
             wait(1.5f), then([this] { completion(); })});
}

void GamePlaySceneFreeze::completion() {
  playEffect("sounds/star-particles-2.mp3");
  LevelUp* menu = LevelUp::createLevelUp(nullptr, this, 1);
  addChild(menu, kLevelUpZ, "levelUp");
  menu->showLevel();
  nextButton_->setScale(0);
  homeButton_->setScale(0);
  hideSoundBtn();
}

void GamePlaySceneFreeze::showPage(std::array<eng::Node*, 6>& nodes, std::array<bool, 6>& enabled,
                                   std::array<bool, 2>& pageEnabled, int page) {
  pageEnabled = {page == 2, page == 1};
  for (int i = 0; i < 6; ++i) {
    const bool on = (i < 3) == (page == 1);
    nodes[i]->setVisible(on);
    enabled[i] = on;
  }
}
