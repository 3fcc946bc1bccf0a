// The dress-up as the child sees and hears it: dressing three categories on
// both wardrobe panels, done, the three pen strokes, the seven foods and the
// level-up menu, one row per action, with its trigger, the time until the
// next action is ready, the sounds and the timeline calls.
#include <gtest/gtest.h>

#include "engine/files/content_paths.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "tests/game/step_table_fixture.h"

namespace {

using namespace steptable;

const char* const kMain = "DressUp.csb";
const char* const kHands = "DressupHandindication.csb";
const char* const kEating = "DressUpEating.csb";
const char* const kLetter = "DressUpletterWritiing.csb";
const char* const kMermaid = "DressUpFish1.csb";
const char* const kFriend = "DressUpFish2.csb";
const char* const kLevelUp = "levelUpMenu_0.csb";
std::string panel(int n) { return "DressUpButtonGirl" + std::to_string(n) + ".csb"; }
std::string n(int i) { return std::to_string(i); }
const Sound kTapped = once("sounds/selection.mp3");
const Sound kWorn = once("sounds/Dressmove.mp3");

// Opens category c and wears its first picture.
std::vector<Row> wear(int c, const Anim& reaction) {
  return {{"open category " + n(c), {tap("btn" + n(c))}, 0, {kTapped}, {}, {}, true},
          {"category " + n(c) + " worn",
           {drag("tray" + n(c) + "_0", "applyitem" + n(c))},
           1,
           {kWorn, cheer()},
           {loop(kHands, "HandAni" + n(c)), play(kHands, "HandEmpty" + n(c)), reaction}}};
}

Row switchTo(int k) {
  const int other = 3 - k;
  return {"wardrobe panel " + n(k), {tap("GirlBtn" + n(k))}, 2, {kTapped},
          {play(panel(k), "BUttonComing"), play(panel(other), "ButtonOut"), loop(panel(k), "ButtonAni")}};
}

std::vector<Row> feedingRows() {
  const char* const mouths[7] = {"dummy0", "dummy1", "dummy0", "dummy1", "dummy2", "dummy2", "dummy0"};
  std::vector<Row> rows;
  for (int f = 0; f < 6; ++f) {
    Row r{"food " + n(f), {drag("item" + n(f), mouths[f])}, 3.5, {once("sounds/eating.mp3"), cheer()},
          {halted(kEating), play(kEating, "EatingEmpty" + n(f)), play(kEating, "Eating" + n(f))}};
    const bool mermaid = f == 0 || f == 2, friendEats = f == 1 || f == 3;
    if (mermaid) r.anims.push_back(play(kMermaid, "swim"));
    if (friendEats) r.anims.push_back(play(kFriend, "ani1"));
    r.anims.push_back(loop(kEating, "EatingAni" + n(f + 1)));
    if (mermaid || friendEats) {
      // The eater breathes again 2 s after the next food is ready.
      r.linger = 2.1;
      r.anims.push_back(loop(mermaid ? kMermaid : kFriend, "Breathing"));
    }
    rows.push_back(r);
  }
  rows.push_back({"food 6, the drink", {drag("item6", mouths[6])}, 6.7,
                  {looped("sounds/drinking.mp3"), cheer(), once("sounds/star-particles-2.mp3")},
                  {halted(kEating), play(kEating, "EatingEmpty6"), play(kEating, "Eating6"), play(kMermaid, "swim"),
                   loop(kMermaid, "Breathing"), play(kLevelUp, "ToyRewardGiven")}});
  rows.push_back({"the level-up menu's celebration", {}, 1.48, {once("sounds/congratulation.mp3")},
                  {loop(kLevelUp, "TextAni")}});
  return rows;
}

std::vector<Row> dressUpRows() {
  std::vector<Row> rows;
  for (const Row& r : wear(0, play(kMermaid, "talk"))) rows.push_back(r);
  rows.push_back(switchTo(2));
  for (const Row& r : wear(4, play(kFriend, "ani1"))) rows.push_back(r);
  rows.push_back(switchTo(1));
  for (const Row& r : wear(1, play(kMermaid, "swim"))) rows.push_back(r);
  rows.push_back({"done", {tap("donebtn")}, 6, {kTapped},
                  {play(panel(1), "ButtonOut"), play(kMain, "ButtonOut"), play(kLetter, "PenComing"),
                   loop(kLetter, "PenAni0")}});
  for (int k = 0; k < 2; ++k)
    rows.push_back({"pen stroke " + n(k + 1), {tap("pen")}, 5.5, {looped("sounds/PencilSounds.mp3"), cheer()},
                    {halted(kLetter), play(kLetter, "PenWriting" + n(k)), play(kLetter, "PenAni" + n(k + 1))}});
  rows.push_back({"pen stroke 3", {tap("pen")}, 13.5, {looped("sounds/PencilSounds.mp3"), cheer()},
                  {halted(kLetter), play(kLetter, "PenWriting2"), play(kMain, "FishComeMore"), play(kMain, "EatingTableCome"),
                   loop(kEating, "EatingAni0")}});
  for (const Row& r : feedingRows()) rows.push_back(r);
  return rows;
}

class DressUpSteps : public StepTable {};

TEST_F(DressUpSteps, EveryActionSoundsAnimatesAndArmsTheNextOnTime) {
  for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
    eng::ContentPaths::instance().addSearchPath(dir);
  run(GamePlayScenceDressUp::createScene());
  frames(1);
  mark();
  closeBigBanner();
  advance(0.5);
  std::string why;
  // The opening: the first wardrobe panel comes in 1 s after the entry and
  // its buttons are live 1.5 s later (the close button's touch plays the
  // banner's own selection sound).
  EXPECT_TRUE(matches(since(), {kTapped},
                      {play("promotion/BigBannerland.csb", "Empty"), play(panel(1), "BUttonComing"),
                       loop(panel(1), "ButtonAni")},
                      &why))
      << "the opening" << why;
  playToTheLevelUpMenu(dressUpRows());
}

// Once done is tapped, done, the wardrobe's buttons and categories start
// nothing; once the letter is written, neither does the pen.
TEST_F(DressUpSteps, AUsedButtonTappedAgainStartsNothing) {
  std::vector<SecondTap> used;
  for (const char* b : {"donebtn", "GirlBtn1", "GirlBtn2", "btn0", "btn1", "btn4"}) used.push_back({"done", steptable::tap(b)});
  used.push_back({"pen stroke 3", steptable::tap("pen")});
  for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
    eng::ContentPaths::instance().addSearchPath(dir);
  run(GamePlayScenceDressUp::createScene());
  frames(1);
  closeBigBanner();
  advance(0.5);
  EXPECT_TRUE(playRows(dressUpRows(), std::nullopt, used));
}

}  // namespace
