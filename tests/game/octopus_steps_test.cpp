// The octopus rescue as the child sees and hears it: the opening once the
// big banner is closed, then one row per step (per piece of litter in step
// 9), with its trigger, the time until the next step is ready, the sounds,
// the timeline calls and the hand hint's place.
#include <gtest/gtest.h>

#include "game/activities/octopus/octopus_scene.h"
#include "tests/game/step_table_fixture.h"

namespace {

using namespace steptable;

// The steps of the first tray, 0 to 6, play their timelines on this file. Step 6 plays "gridOut"
// here and "gridIn" on kPanel, and from then on the steps run on kPanel.
const char* const kMain = "Level2.csb";
const char* const kPanel = "Level2_other1.csb";
const char* const kOctopus = "Level2_Octupus.csb";
const char* const kLevelUp = "levelUpMenu_0.csb";
const Sound kTapped = once("sounds/selection.mp3");
// Not only for litter: the two plants of steps 11 and 12 are expected to make this same sound.
const Sound kIntoBin = once("sounds/item-put-in-bin.mp3");
// Builds both the row labels and the node names of the litter, so 3 gives "9 litter 3" and "b3".
std::string n(int i) { return std::to_string(i); }

// Step 9 as five rows, one for each piece b1 to b5, all dragged to "binBack" with the hand hint at
// the same place.
std::vector<Row> litterRows() {
  std::vector<Row> rows;
  // Stops at 4 because the fifth piece also ends the step and so expects more.
  for (int i = 1; i <= 4; ++i)
    rows.push_back({"9 litter " + n(i), {drag("b" + n(i), "binBack")}, 1.5, {kTapped, kIntoBin, cheer()},
                    {play(kPanel, "itemDrop")}, handAt(320, 220)});
  // The last piece adds the completion sound and sends the bin out after "itemDrop", so the next
  // step is ready after 3.2 s instead of 1.5 s.
  rows.push_back({"9 litter 5", {drag("b5", "binBack")}, 3.2,
                  {kTapped, kIntoBin, once("sounds/completion.mp3"), cheer()},
                  {play(kPanel, "itemDrop"), play(kPanel, "binOut")}, handAt(320, 220)});
  return rows;
}

// The rows stand in playing order and lean on one another: step 1 ends in the loop "sringeBlink",
// and step 2 expects a pause at 480 before "sringeMove". Paths starting with "grid/" reach the
// first tray, those starting with "Level2/grid/" the second. The labels are repeated word for word
// in the list of second taps below, so a label changed here must be changed there too.
std::vector<Row> octopusRows() {
  std::vector<Row> rows = {
      {"0 scissors onto the net", {drag("grid/btn1", "one")}, 5.53333,
       {kTapped, looped("sounds/scissor.mp3"), cheer()}, {pauseAt(kMain, 165), play(kMain, "scessorMove")},
       handAt(660, 260)},
      {"1 first tray button 2", {tap("grid/btn2")}, 1.9, {kTapped}, {play(kMain, "sringeIn"), loop(kMain, "sringeBlink")}},
      {"2 syringe", {tap("sringe")}, 5.4, {kTapped, cheer()},
       {pauseAt(kMain, 480), play(kMain, "sringeMove"), loop(kMain, "btn3")}},
      {"3 first tray button 3", {tap("grid/btn3")}, 1.9, {kTapped},
       {pauseAt(kMain, 720), play(kMain, "syrupIn"), loop(kMain, "syrupBlink")}},
      {"4 syrup onto the spoon", {drag("syrup", "sponLiq1")}, 4.53333, {kTapped, looped("sounds/drop.mp3"), cheer()},
       {pauseAt(kMain, 835), play(kMain, "syrup"), loop(kMain, "spoonBlink")}, handAt(752, 200)},
      {"5 spoon to the mouth", {drag("spoon", "spoonDummy")}, 6.7,
       {kTapped, looped("sounds/syrup sound.mp3"), cheer()},
       {pauseAt(kMain, 1020), play(kMain, "spoonMove"), play(kMain, "syrupOut"), loop(kMain, "btn4")}, handAt(752, 412)},
      {"6 bandage over the rash", {rub("grid/btn4", "dummyBandage")}, 6.4,
       {kTapped, looped("sounds/cotton.mp3"), once("sounds/completion.mp3"), once("sounds/level1/dirtdone.mp3"), cheer()},
       {pauseAt(kMain, 1320), play(kMain, "gridOut"), play(kPanel, "gridIn")}, handAt(695, 340)},
      // The next button pulses 1.7 s after the drop; it is armed 1.5 s later.
      {"7 dressing", {drag("Level2/grid/btn1", "dummyBandage")}, 3.2, {kTapped, cheer()},
       {play(kPanel, "bandageApply"), loop(kOctopus, "happy")}, handAt(695, 340)},
      {"8 second tray button 2", {tap("Level2/grid/btn2")}, 1.9, {kTapped, once("sounds/bin.mp3")}, {play(kPanel, "binIn")}},
  };
  // The litter has to come between step 8, which brings the bin in, and step 10, which needs the
  // second tray's next button.
  for (const Row& r : litterRows()) rows.push_back(r);
  // Kept apart from the first list so that the litter rows can go in between. Its last row has no
  // trigger: the celebration is started by step 19 and turns into the "TextAni" loop 1.48 s later.
  const std::vector<Row> rest = {
      {"10 second tray button 3", {tap("Level2/grid/btn3")}, 1.9, {kTapped}, {play(kPanel, "plantIn")}},
      {"11 plant 1", {drag("plant1", "dum1")}, 3.2, {kTapped, kIntoBin, cheer()}, {play(kPanel, "plant1Move")},
       handAt(475, 360)},
      {"12 plant 2", {drag("plant2", "dum2")}, 3.2, {kTapped, kIntoBin, cheer()}, {play(kPanel, "plant2Move")},
       handAt(640.84f, 360)},
      {"13 tick after planting", {tap("tickBtn")}, 1.9, {kTapped}, {play(kPanel, "plantOut")}},
      {"14 second tray button 4", {tap("Level2/grid/btn4")}, 1.9, {kTapped},
       {play(kPanel, "doorIn"), loop(kPanel, "hand1")}, noHand()},
      {"15 tool 1", {drag("tool1", "toolDummy")}, 1.7, {kTapped, once("sounds/drag-pieces.mp3"), cheer()},
       {pauseAt(kPanel, 730), play(kPanel, "tool1"), loop(kPanel, "hand2")}, noHand()},
      {"16 tool 2", {drag("tool2", "toolDummy")}, 1.7, {kTapped, once("sounds/drag-pieces.mp3"), cheer()},
       {pauseAt(kPanel, 840), play(kPanel, "tool2"), loop(kPanel, "hand3")}, noHand()},
      {"17 tool 3", {drag("tool3", "toolDummy")}, 3.2, {kTapped, once("sounds/drag-pieces.mp3"), cheer()},
       {pauseAt(kPanel, 945), play(kPanel, "tool3"), play(kPanel, "toolIn"), loop(kPanel, "toolBlink")}, noHand()},
      {"18 wrench", {drag("rench", "toolDummy")}, 9.2, {kTapped, cheer()},
       {pauseAt(kPanel, 1095), play(kPanel, "toolMove")}, noHand()},
      {"19 tick after the door", {tap("tickBtn")}, 1.9, {kTapped, once("sounds/star-particles-2.mp3")},
       {play(kPanel, "doorOut"), play(kLevelUp, "ToyRewardGiven")}},
      {"the level-up menu's celebration", {}, 1.48, {once("sounds/congratulation.mp3")}, {loop(kLevelUp, "TextAni")}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

class OctopusSteps : public StepTable {};

TEST_F(OctopusSteps, TheOpeningAndEveryStepSoundAnimateAndArmTheNextOnTime) {
  run(GamePlaySceneOctupusStuck::createScene());
  frames(1);
  closeBigBanner();  // seen at the next 2 s check
  // Marked after the banner is closed, so that the sounds and timeline calls of building the scene
  // and closing the banner stay out of the comparison below.
  mark();
  // 6 s after the check that saw the banner closed: the tray comes in.
  std::string why;
  // Goes frame by frame and stops at the first timeline call, so the opening row's 2.3 s count
  // from "gridIn". The limit of 240 frames is 8 s at 30 frames a second: up to 2 s for the check
  // plus the 6 s wait. If nothing has started by then, the assertion below ends the test before
  // any row is played.
  for (int i = 0; i < 8 * 30 && since().anims.empty(); ++i) frames(1);
  ASSERT_TRUE(matches(since(), {once("sounds/rescueFish.mp3")}, {play(kMain, "gridIn")}, &why)) << why;
  // Without a trigger, this row only waits for the first tray's button 1 to start its loop, which
  // leads into step 0.
  const Row opening{"the opening", {}, 2.3, {}, {loop(kMain, "btn1")}};
  std::vector<Row> rows = octopusRows();
  rows.insert(rows.begin(), opening);
  playToTheLevelUpMenu(rows);
}

// Every tray button and tool tapped, once used, starts nothing when it is
// tapped again at any later step.
TEST_F(OctopusSteps, AUsedButtonTappedAgainStartsNothing) {
  // Each entry pairs the label of a step with a tap on the button that step used, even where the
  // step itself dragged or rubbed it, as in 0, 6 and 7. "tickBtn" is not in the list: it serves
  // both step 13 and step 19, so it has to work a second time.
  const std::vector<SecondTap> used = {
      {"0 scissors onto the net", steptable::tap("grid/btn1")}, {"1 first tray button 2", steptable::tap("grid/btn2")},
      {"2 syringe", steptable::tap("sringe")},                  {"3 first tray button 3", steptable::tap("grid/btn3")},
      {"6 bandage over the rash", steptable::tap("grid/btn4")}, {"7 dressing", steptable::tap("Level2/grid/btn1")},
      {"8 second tray button 2", steptable::tap("Level2/grid/btn2")},
      {"10 second tray button 3", steptable::tap("Level2/grid/btn3")},
      {"14 second tray button 4", steptable::tap("Level2/grid/btn4")},
  };
  run(GamePlaySceneOctupusStuck::createScene());
  frames(1);
  closeBigBanner();
  // Passes over the opening without checking it: 6 s until the tray comes in, 2.3 s until button 1
  // loops and 0.1 s to spare. That is why no opening row is put in front of the rows here.
  advance(6 + 2.3 + 0.1);
  std::vector<Row> rows = octopusRows();
  EXPECT_TRUE(playRows(rows, std::nullopt, used));
}

}  // namespace
