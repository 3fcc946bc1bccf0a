// The octopus scene's script: what follows each step the child completes, in
// order, and which step it arms. "main", "panel" and "octopus" are the
// timelines of "Level2.csb", "Level2_other1.csb" and "Level2_Octupus.csb".
#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/completion/level_up.h"

namespace act = eng::act;

namespace {

using Steps = std::vector<eng::FiniteAction*>;

// Runs the items one after the other on the node.
void on(eng::Node* node, Steps steps) { node->runAction(act::sequence(std::move(steps))); }
eng::FiniteAction* wait(float seconds) { return act::delay(seconds); }
eng::FiniteAction* then(std::function<void()> fn) { return act::call(std::move(fn)); }

}  // namespace

void GamePlaySceneOctupusStuck::celebrate() { activity::celebrationBurst(*this, particles_.explosion); }

// Step 0: the scissors cut the net. Arms step 1 (first tray button 2).
void GamePlaySceneOctupusStuck::scissorsCut() {
  on(scissors_, {wait(0.2f), then([this] {
                   mainTimeline_->play("scessorMove", false);
                   playEffect("sounds/scissor.mp3", true);
                 }),
                 wait(4.83333f), then([this] {
                   tray1Items_[0]->setVisible(true);
                   rash_->setVisible(true);
                   celebrate();
                 }),
                 wait(0.5f), then([this] {
activity::pulse(*this, tray1Buttons_[1]);
                   tray1Ready_[1] = true;
                 })});
}

// Step 1: the syringe comes in. Arms step 2 (the syringe).
void GamePlaySceneOctupusStuck::syringeIn() {
  on(syringe_, {wait(0.4f), then([this] { mainTimeline_->play("sringeIn", false); }),
                wait(1.5f), then([this] {
                  mainTimeline_->play("sringeBlink", true);
                  syringeReady_ = true;
                })});
}

// Step 2: the injection. Arms step 3 (first tray button 3).
void GamePlaySceneOctupusStuck::injection() {
  on(syringe_, {wait(0.4f), then([this] { mainTimeline_->play("sringeMove", false); }),
                wait(4.5f), then([this] { celebrate(); }),
                wait(0.5f), then([this] {
                  mainTimeline_->play("btn3", true);
                  tray1Ready_[2] = true;
                })});
}

// Step 3: the syrup and the spoon come in. Arms step 4 (the syrup).
void GamePlaySceneOctupusStuck::syrupIn() {
  on(syrup_, {wait(0.4f), then([this] { mainTimeline_->play("syrupIn", false); }),
              wait(1.5f), then([this] {
                mainTimeline_->play("syrupBlink", true);
                syrupReady_ = true;
              })});
}

// Step 4: the syrup is poured into the spoon. Arms step 5 (the spoon).
void GamePlaySceneOctupusStuck::syrupPoured() {
  on(syrup_, {wait(0.2f), then([this] {
                mainTimeline_->play("syrup", false);
                playEffect("sounds/drop.mp3", true);
              }),
              wait(3.83333f), then([this] { celebrate(); }),
              wait(0.5f), then([this] {
                mainTimeline_->play("spoonBlink", true);
                spoonReady_ = true;
              })});
}

// Step 5: the spoon feeds the octopus. Arms step 6 (first tray button 4).
void GamePlaySceneOctupusStuck::spoonFed() {
  on(spoon_, {wait(0.2f), then([this] {
                mainTimeline_->play("spoonMove", false);
                playEffect("sounds/syrup sound.mp3", true);
              }),
              wait(4.5f), then([this] { celebrate(); }),
              wait(0.5f), then([this] { mainTimeline_->play("syrupOut", false); }),
              wait(1.5f), then([this] {
                mainTimeline_->play("btn4", true);
                tray1Ready_[3] = true;
              })});
}

// Step 6: the bar is full, the rash is gone. The first tray leaves and the
// second comes in. Arms step 7 (second tray button 1).
void GamePlaySceneOctupusStuck::rashBandaged() {
  stopAllEffect();
  bar_.emptyAndHide();
  rash_->setOpacity(0);
  playEffect("sounds/completion.mp3");
  particles_.explosion->reset();
  on(bandage_, {then([this] { playEffect("sounds/level1/dirtdone.mp3"); }),
                act::moveTo(0.2f, {912.49f, 164.36f}), then([this] {
                  tray1Items_[3]->setVisible(true);
                  bandage_->setVisible(false);
                }),
                wait(0.2f), then([this] { celebrate(); }),
                wait(1.5f), then([this] { mainTimeline_->play("gridOut", false); }),
                wait(2), then([this] { panelTimeline_->play("gridIn", false); }),
                wait(2.5f), then([this] {
                  activity::pulse(*this, tray2Buttons_[0]);
                  tray2Ready_[0] = true;
                })});
}

// Step 7: the dressing goes on; the octopus is happy. Arms step 8 (second
// tray button 2).
void GamePlaySceneOctupusStuck::dressingApplied() {
  on(dressing_, {wait(0.2f), then([this] { panelTimeline_->play("bandageApply", false); }),
                 wait(1), then([this] {
                   octopusTimeline_->play("happy", true);
                   celebrate();
                 }),
                 wait(0.5f), then([this] { activity::pulse(*this, tray2Buttons_[1]); }),
                 wait(1.5f), then([this] { tray2Ready_[1] = true; })});
}

// Step 8: the bin comes up; the litter can be picked up. Arms step 9.
void GamePlaySceneOctupusStuck::binIn() {
  on(bin_, {wait(0.4f), then([this] {
              panelTimeline_->play("binIn", false);
              playEffect("sounds/bin.mp3");
            }),
            wait(1.5f), then([this] {
              for (int i = 0; i < kLitter; ++i) {
                activity::pulse(*this, litter_[i]);
                litterPickable_[i] = true;
              }
            })});
}

// Step 9, one counted drop of litter item i (the gate is closed and the
// count raised already). The next item in order becomes pickable again, so
// an item binned before can come back; the fifth counted drop ends the step
// and arms step 10 (second tray button 3). A drop after the fifth (an item
// still pickable until the items are scaled away) is counted like the
// others and does not run the ending again.
void GamePlaySceneOctupusStuck::litterBinned(int i) {
  const bool last = binned_ == kLitter;
  on(this, {then([this, i] {
              droppedLitter_->setPicture("Level2/" + std::to_string(i + 1) + ".png");
              litter_[i]->setVisible(false);
              panelTimeline_->play("itemDrop", false);
              playEffect("sounds/item-put-in-bin.mp3");
            }),
            wait(1.5f), then([this, i, last] {
              if (!last) {
                enableSceneTouch();
                activity::cheer(*this);
                particles_.explosion->reset();
                if (i + 1 < kLitter) litterPickable_[i + 1] = true;
                return;
              }
              playEffect("sounds/completion.mp3");
              enableSceneTouch();
              particles_.explosion->reset();
              celebrate();
              on(this, {wait(0.7f), then([this] { panelTimeline_->play("binOut", false); }),
                        wait(1), then([this] {
                          // Scaled away rather than hidden, their pulses stopped first
                          // (an item counted twice leaves another one pulsing, which
                          // would scale it back up).
                          for (int n = 0; n < kLitter; ++n) {
                            litterPickable_[n] = litterHeld_[n] = false;
                            litter_[n]->stopAllActions();
                            litter_[n]->setScale(0);
                          }
                          activity::pulse(*this, tray2Buttons_[2]);
                          enableSceneTouch();
                          tray2Ready_[2] = true;
                        })});
            })});
}

// Step 10: the plant works come up. Arms step 11 (plant 1).
void GamePlaySceneOctupusStuck::plantWorksIn() {
  on(plantWorks_, {wait(0.4f), then([this] { panelTimeline_->play("plantIn", false); }),
                   wait(1.5f), then([this] {
                     activity::pulse(*this, plants_[0]);
                     plantReady_[0] = true;
                   })});
}

// Steps 11 and 12: plant n grows in its spot. Plant 1 arms plant 2; plant 2
// brings the tick button (step 13).
void GamePlaySceneOctupusStuck::plantPlanted(int n) {
  const std::string grow = n == 0 ? "plant1Move" : "plant2Move";
  on(plants_[n], {wait(0.2f), then([this, grow] {
                    panelTimeline_->play(grow, false);
                    playEffect("sounds/item-put-in-bin.mp3");
                  }),
                  wait(1), then([this] { celebrate(); }),
                  wait(0.5f), then([this, n] {
                    if (n == 0) {
                      activity::pulse(*this, plants_[1]);
                    } else {
                      activity::pulse(*this, tick_);
                      tick_->setVisible(true);
                    }
                  }),
                  wait(1.5f), then([this, n] {
                    if (n == 0) plantReady_[1] = true;
                    else tickAfterPlantingReady_ = true;
                  })});
}

// Step 13: the garden is done. Arms step 14 (second tray button 4).
void GamePlaySceneOctupusStuck::plantingTicked() {
  on(tick_, {wait(0.4f), then([this] {
               panelTimeline_->play("plantOut", false);
               tick_->setVisible(false);
             }),
             wait(1.5f), then([this] {
               activity::pulse(*this, tray2Buttons_[3]);
               tray2Ready_[3] = true;
             })});
}

// Step 14: the door works come up. Arms step 15 (door tool 1).
void GamePlaySceneOctupusStuck::doorWorksIn() {
  on(doorWorks_, {wait(0.4f), then([this] { panelTimeline_->play("doorIn", false); }),
                  wait(1.5f), then([this] {
                    panelTimeline_->play("hand1", true);
                    doorToolReady_[0] = true;
                  })});
}

// Steps 15 to 17: door tool k is used. Tools 1 and 2 arm the next tool;
// tool 3 brings the wrench (step 18).
void GamePlaySceneOctupusStuck::doorToolUsed(int k) {
  Steps steps = {wait(0.2f), then([this, k] {
                   panelTimeline_->play("tool" + std::to_string(k + 1), false);
                   playEffect("sounds/drag-pieces.mp3");
                 }),
                 wait(1), then([this] { celebrate(); }), wait(0.5f)};
  if (k < 2) {
    steps.push_back(then([this, k] {
      panelTimeline_->play("hand" + std::to_string(k + 2), true);
      doorToolReady_[k + 1] = true;
    }));
  } else {
    steps.push_back(then([this] { panelTimeline_->play("toolIn", false); }));
    steps.push_back(wait(1.5f));
    steps.push_back(then([this] {
      panelTimeline_->play("toolBlink", true);
      wrenchReady_ = true;
    }));
  }
  on(doorTools_[k], std::move(steps));
}

// Step 18: the wrench mends the door. Arms step 19 (the tick button).
void GamePlaySceneOctupusStuck::doorMended() {
  on(wrench_, {wait(0.2f), then([this] { panelTimeline_->play("toolMove", false); }),
               wait(7.5f), then([this] {
                 celebrate();
                 repairedDoor_->setVisible(true);
                 door_->setVisible(false);
               }),
               wait(1.5f), then([this] {
                 activity::pulse(*this, tick_);
                 tick_->setVisible(true);
                 tickAfterDoorReady_ = true;
               })});
}

// Step 19: the door is done; the activity is complete.
void GamePlaySceneOctupusStuck::doorTicked() {
  on(tick_, {wait(0.4f), then([this] {
               panelTimeline_->play("doorOut", false);
               tick_->setVisible(false);
             }),
             wait(1.5f), then([this] { completion(); })});
}

void GamePlaySceneOctupusStuck::completion() {
  playEffect("sounds/star-particles-2.mp3");
  LevelUp* menu = LevelUp::createLevelUp(nullptr, this, 2);
  if (menu) {
    addChild(menu, 20, "levelUp");
    menu->showLevel();
  }
  nextButton_->setScale(0);
  homeButton_->setScale(0);
  hideSoundBtn();
}
