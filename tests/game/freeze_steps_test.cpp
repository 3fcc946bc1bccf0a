// The frozen fish script as the child sees and hears it: one row per step,
// with its trigger, the time until the next step is ready, the sounds, the
// timeline calls and the hand hint's place.
#include <gtest/gtest.h>

#include "game/activities/freeze/freeze_scene.h"
#include "tests/game/step_table_fixture.h"

namespace {

using namespace steptable;

// The scene files whose timelines the rows expect to be played, looped or paused.
const char* const kPanel = "Level1_WarmWater.csb";
const char* const kMain = "Level1.csb";
const char* const kHouse = "Level1_Stuck5.csb";
// ice(5) gives the same file name as kHouse, so the last ice block and the house share one file
// and its timelines.
std::string ice(int n) { return "Level1_Stuck" + std::to_string(n) + ".csb"; }
std::string fish(int n) { return "Level1_Fish" + std::to_string(n) + ".csb"; }
// Expected once for each touch action of a row: step 23 has four taps and lists it four times.
const Sound kTapped = once("sounds/selection.mp3");
const Sound kHeat = looped("sounds/heat-liquid.mp3");

// Builds steps 5 to 9, the five pours from the jug. The first four differ only in their number,
// hint place and fish animation, so a loop makes them; n = 2 gives step 6, a drag onto stuck2, the
// hint at (390, 220) and "Breathing" looped on the second fish.
std::vector<Row> jugRows() {
  const Hand hints[5] = {handAt(150, 200), handAt(390, 220), handAt(500, 380), handAt(790, 180), handAt(790, 520)};
  // The names differ in case between the first and the fourth fish. They are compared with what
  // the scene asks for, so keep the spelling of each.
  const char* const freed[4] = {"Ani1", "Breathing", "Breathing", "ani1"};
  std::vector<Row> rows;
  for (int n = 1; n <= 4; ++n)
    rows.push_back({std::to_string(4 + n) + " jug onto ice block " + std::to_string(n),
                    {drag("jug", "stuck" + std::to_string(n))},
                    6.7,
                    {kTapped, kHeat, cheer()},
                    {play(kPanel, "jug" + std::to_string(n)), play(ice(n), "ice1"), loop(fish(n), freed[n - 1])},
                    hints[n - 1]});
  // Written apart from the loop because the fifth pour drops on the tick's place, takes 2 s longer
  // and plays fishesOut on the main file instead of looping one freed fish.
  rows.push_back({"9 jug onto the tick's place",
                  {drag("jug", "tickBtn")},
                  8.7,
                  {kTapped, kHeat, cheer()},
                  {play(kPanel, "jug5"), play(ice(5), "ice1"), play(kMain, "fishesOut")},
                  hints[4]});
  return rows;
}

// Builds the six rows of step 11, which all open with the number 11 because the script counts them
// as one step.
std::vector<Row> litterRows() {
  std::vector<Row> rows;
  for (int n = 1; n <= 5; ++n)
    rows.push_back({"11 litter " + std::to_string(n),
                    {drag("b" + std::to_string(n), "binBack")},
                    1.5,
                    {kTapped, once("sounds/item-put-in-bin.mp3"), cheer()},
                    {play(kMain, "itemDrop")},
                    handAt(400, 220)});
  // The sixth drop closes the step: it adds the completion sound and binOut, and needs 3.2 s where
  // the others need 1.5 s.
  rows.push_back({"11 litter 6",
                  {drag("b6", "binBack")},
                  3.2,
                  {kTapped, once("sounds/item-put-in-bin.mp3"), once("sounds/completion.mp3"), cheer()},
                  {play(kMain, "itemDrop"), play(kMain, "binOut")},
                  handAt(400, 220)});
  return rows;
}

// Puts the whole script together in playing order: steps 0 to 4, the jug rows, step 10, the litter
// rows, then steps 12 to 28 and the menu's celebration, 35 rows in all. The order matters because
// each step is armed by the one before. The fixture's own step table lists the same script with
// its own waits; when a time grows here, the settle there must stay above it, as 3.3 does for the
// 3.2 of the sixth litter.
std::vector<Row> freezeRows() {
  std::vector<Row> rows = {
      {"0 first tray button", {tap("grid/btn1")}, 2, {kTapped}, {}, noHand()},
      {"1 switch on",
       {tap("on")},
       11.4,
       {kTapped, looped("sounds/fire.mp3"), kHeat, cheer()},
       {play(kPanel, "bar")},
       noHand()},
      {"2 switch off", {tap("off")}, 2, {kTapped, cheer()}, {pauseAt(kPanel, 340), loop(kPanel, "hand1")}},
      {"3 bowl onto the jug's spout",
       {drag("bowl", "jugPart")},
       7.7,
       {kTapped, kHeat, cheer()},
       {pauseAt(kPanel, 390), play(kPanel, "bowlMove")},
       noHand()},
      {"4 tick after pouring",
       {tap("tickBtn")},
       1.1,
       {kTapped, cheer()},
       {pauseAt(kPanel, 340), play(kPanel, "out")}},
  };
  for (Row& r : jugRows()) rows.push_back(r);
  rows.push_back({"10 second tray button", {tap("grid/btn2")}, 3, {kTapped, once("sounds/bin.mp3")}, {play(kMain, "binIn")}});
  // Must come between steps 10 and 12: step 10 brings the bin in, and the sixth piece of litter
  // sends it out.
  for (Row& r : litterRows()) rows.push_back(r);
  // The last row has no touches. It covers what the level-up menu does by itself after the tick of
  // step 28.
  const std::vector<Row> rest = {
      {"12 third tray button",
       {tap("grid/btn3")},
       3,
       {kTapped},
       {play(kMain, "brushIn"), loop(kMain, "brushBlink")}},
      {"13 brush over the dust",
       {rub("brush", "dust")},
       0.9,
       {kTapped, looped("sounds/brush_hair.mp3"), once("sounds/completion.mp3"), once("sounds/brush-rub-on-floor.mp3"),
        cheer()},
       {pauseAt(kMain, 415)},
       handAt(500, 200)},
      {"14 fourth tray button",
       {tap("grid/btn4")},
       5,
       {kTapped},
       {play(kHouse, "houseIn"), play(kHouse, "glueIn"), loop(kHouse, "glueHand")}},
      {"15 glue onto nail spot 1",
       {drag("glue", "dum1")},
       5.7,
       {kTapped, cheer()},
       {pauseAt(kHouse, 375), play(kHouse, "glueMove"), loop(kHouse, "hand1")},
       noHand()},
      {"16 part 1 onto nail spot 1",
       {drag("part1", "dum1")},
       1.7,
       {kTapped, cheer()},
       {pauseAt(kHouse, 570), play(kHouse, "part1Move"), loop(kHouse, "hand2")},
       noHand()},
      {"17 part 2 onto nail spot 2",
       {drag("part2", "dum2")},
       2.2,
       {kTapped, cheer()},
       {pauseAt(kHouse, 700), play(kHouse, "part2Move")},
       noHand()},
      {"18 tick after the house",
       {tap("tickBtn")},
       5.4,
       {kTapped, cheer(), cheer()},
       {play(kHouse, "houseOut"), play(kMain, "gridOut"), play(kMain, "fishIn")}},
      {"19 bandage over the rash",
       {rub("grid/btn5", "dummy")},
       0.9,
       {kTapped, looped("sounds/cotton.mp3"), once("sounds/completion.mp3"), once("sounds/level1/dirtdone.mp3"), cheer()},
       {},
       handAt(550, 300)},
      {"20 sixth tray button",
       {tap("grid/btn6")},
       3,
       {kTapped},
       {play(kMain, "sringeIn"), loop(kMain, "sringeBlink")}},
      {"21 syringe", {tap("sringe")}, 7.5, {kTapped, cheer()}, {play(kMain, "sringeApply"), play(kMain, "fishout")}},
      {"22 seventh tray button", {tap("grid/btn7")}, 1, {kTapped}, {}},
      {"23 a colour from each page",
       {tap("gridBtn2"), tap("br5"), tap("gridBtn1"), tap("br2")},
       0,
       {kTapped, kTapped, kTapped, kTapped},
       {}},
      {"24 tick after the colour", {tap("tickBtn")}, 1, {kTapped}, {loop(kMain, "hand")}},
      {"25 paintbrush over the house",
       {rub("paintbrush", "stuck5/house")},
       0.9,
       {kTapped, looped("sounds/paint-brush.mp3"), once("sounds/completion.mp3"), once("sounds/colorPaint.mp3"), cheer()},
       {pauseAt(kMain, 1165)},
       noHand()},
      {"26 eighth tray button", {tap("grid/btn8")}, 1, {kTapped}, {}},
      // "home5" lies clear of the tick's place, so the tick is tapped on its own.
      {"27 a home from the second page", {tap("homeBtn2"), tap("home5")}, 0, {kTapped, kTapped}, {}},
      {"28 tick after the home",
       {tap("tickBtn")},
       2.5,
       {kTapped, once("sounds/star-particles-2.mp3")},
       {play(kMain, "gridGo"), play("levelUpMenu_0.csb", "ToyRewardGiven")}},
      {"the level-up menu's celebration",
       {},
       1.48,
       {once("sounds/congratulation.mp3")},
       {loop("levelUpMenu_0.csb", "TextAni")}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

class FreezeSteps : public StepTable {};

// Checks the opening wait by hand, since no touch starts it, and then hands the rows to the shared
// step table, which plays them up to the level-up menu.
TEST_F(FreezeSteps, EveryStepSoundsAnimatesAndArmsTheNextOnTime) {
  run(GamePlaySceneFreeze::createScene());
  frames(1);
  closeBigBanner();
  // Set after the banner is closed and before the wait, so that since() holds what the wait itself
  // brought: the rescue sound once and no timeline call.
  mark();
  advance(6.1);
  // Receives the explanation of a mismatch, which is then added to the failure message.
  std::string why;
  EXPECT_TRUE(matches(since(), {once("sounds/rescueFish.mp3")}, {}, &why)) << "after the big banner" << why;
  playToTheLevelUpMenu(freezeRows());
}

// Every tray button and switch, once used, starts nothing when it is
// tapped again at any later step. The switch on shares its place with the
// switch off, so it is tapped again only once the switch off is used too.
TEST_F(FreezeSteps, AUsedButtonTappedAgainStartsNothing) {
  // Each entry names the row after which its button counts as used, and the tap to repeat from
  // then on. The names must equal the titles in freezeRows() letter for letter, so rename them
  // together. The fifth tray button is used by the rub of step 19, not by a tap, and so is listed
  // under that row.
  const std::vector<SecondTap> used = {
      {"0 first tray button", steptable::tap("grid/btn1")}, {"2 switch off", steptable::tap("on")},
      {"2 switch off", steptable::tap("off")},               {"10 second tray button", steptable::tap("grid/btn2")},
      {"12 third tray button", steptable::tap("grid/btn3")}, {"14 fourth tray button", steptable::tap("grid/btn4")},
      {"19 bandage over the rash", steptable::tap("grid/btn5")}, {"20 sixth tray button", steptable::tap("grid/btn6")},
      {"21 syringe", steptable::tap("sringe")},              {"22 seventh tray button", steptable::tap("grid/btn7")},
      {"26 eighth tray button", steptable::tap("grid/btn8")},
  };
  run(GamePlaySceneFreeze::createScene());
  frames(1);
  closeBigBanner();
  // Step 0 is armed only after this wait; without it the first row would tap a button that does
  // not react yet.
  advance(6.1);
  // Rebuilds the same rows as the test above, so both tests follow one script and a changed step
  // needs a single edit here.
  EXPECT_TRUE(playRows(freezeRows(), std::nullopt, used));
}

}  // namespace
