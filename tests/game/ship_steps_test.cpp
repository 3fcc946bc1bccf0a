// The ship repair as the child sees and hears it: the opening once the big
// banner is closed, then one row per step (per part, nail, mark and piece
// where a step works through several), with its trigger, the time until
// the next step is ready, the sounds, the timeline calls and the hand
// hint's place.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/input_router.h"
#include "engine/scene/node.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/node_path.h"
#include "game/activities/ship/ship_scene.h"
#include "tests/game/step_table_fixture.h"

namespace {

using namespace steptable;

const char* const kMain = "Level3.csb";
const char* const kW1 = "Level3_Working1.csb";
const char* const kW2 = "Level3_Working2.csb";
const char* const kW3 = "Level3_Working3.csb";
const char* const kLevelUp = "levelUpMenu_0.csb";
const Sound kTapped = once("sounds/selection.mp3");
const Sound kDone = once("sounds/completion.mp3");
const Sound kPieces = once("sounds/drag-pieces.mp3");
std::string n(int i) { return std::to_string(i); }
const Hand kAtBody = handAt(600, 245);
const Hand kAtShip = handAt(465, 160);

// Steps 9 and 11: four parts, then four nails, onto the ship.
std::vector<Row> shipRows() {
  std::vector<Row> rows;
  const float partFrames[4] = {185, 295, 410, 525};
  const float nailFrames[4] = {720, 840, 950, 1075};
  for (int i = 1; i <= 4; ++i) {
    Row r{"9 ship part " + n(i), {drag("itemRepair" + n(i), "dummyShip")}, 1.5, {kTapped, kPieces, cheer()},
          {pauseAt(kW2, partFrames[i - 1]), play(kW2, "itemMove" + n(i)), loop(kW2, "itemBlink" + n(i + 1))}, kAtShip};
    if (i == 4) {
      r.ready = 2.2;
      r.sounds = {kTapped, kPieces, kDone, cheer()};
      r.anims.pop_back();
    }
    rows.push_back(r);
  }
  rows.push_back({"10 tool button 6", {tap("btn6")}, 2.4, {kTapped, once("sounds/nails.mp3"), cheer()},
                  {play(kW2, "nailIn"), loop(kW2, "nailBlink1")}});
  for (int i = 1; i <= 4; ++i) {
    Row r{"11 nail " + n(i), {drag("nail" + n(i), "dummyShip")}, 1.5, {kTapped, kPieces, cheer()},
          {pauseAt(kW2, nailFrames[i - 1]), play(kW2, "nailMove" + n(i)), loop(kW2, "nailBlink" + n(i + 1))}, kAtShip};
    if (i == 4) {
      r.ready = 3;
      r.sounds = {kTapped, kPieces, kDone, cheer()};
      r.anims.pop_back();
    }
    rows.push_back(r);
  }
  return rows;
}

// Step 13: the hammer on its four marks.
std::vector<Row> hammerRows() {
  std::vector<Row> rows;
  const float frames[4] = {1275, 1530, 1775, 2020};
  for (int i = 1; i <= 4; ++i) {
    Row r{"13 hammer on mark " + n(i), {drag("hammer", "hand" + n(i))}, 5, {kTapped, looped("sounds/hammer.mp3"), cheer()},
          {pauseAt(kW2, frames[i - 1]), play(kW2, "hammerMove" + n(i)), loop(kW2, "hammerBlink" + n(i + 1))}};
    if (i == 4) {
      r.ready = 6.5;
      r.sounds = {kTapped, looped("sounds/hammer.mp3"), kDone, cheer()};
      r.anims.pop_back();
    }
    rows.push_back(r);
  }
  return rows;
}

// Steps 15 to 17: three sets of three pieces, each onto its slot.
std::vector<Row> pieceRows() {
  struct Set {
    const char* prefix;
    const char* hint;
    float frames[3];
    const char* slot;
  };
  const Set sets[3] = {{"p", "hand", {110, 240, 375}, "dummy1"},
                       {"pp", "handd", {545, 655, 785}, "dummy2"},
                       {"ppp", "handdd", {955, 1080, 1205}, "dummy3"}};
  std::vector<Row> rows;
  for (int s = 0; s < 3; ++s) {
    for (int i = 1; i <= 3; ++i) {
      const std::string piece = sets[s].prefix + n(i);
      Row r{n(15 + s) + " piece " + piece, {drag(piece, sets[s].slot)}, 1.5, {kTapped, kPieces, cheer()},
            {pauseAt(kW3, sets[s].frames[i - 1]), play(kW3, piece), loop(kW3, sets[s].hint + n(i + 1))}};
      if (i == 3) {
        r.sounds = {kTapped, kPieces, kDone, cheer()};
        r.anims.pop_back();
        if (s < 2) {
          r.ready = 4.5;
          r.anims.push_back(play(kW3, "partsIn" + n(s + 2)));
          r.anims.push_back(loop(kW3, sets[s + 1].hint + std::string("1")));
        } else {
          r.ready = 3;
        }
      }
      rows.push_back(r);
    }
  }
  return rows;
}

std::vector<Row> shipRepairRows() {
  std::vector<Row> rows = {
      {"0 tool button 1",
       {tap("btn1")},
       6.2,
       {kTapped, cheer()},
       {play(kW1, "cageIn"), loop(kW1, "cought"), play(kW1, "keyIn"), loop(kW1, "keyBlink")}},
      {"1 key onto the lock", {drag("key", "lock")}, 4.5, {kTapped, cheer()},
       {pauseAt(kW1, 670), play(kW1, "keyMove"), play(kW1, "cageOut")}, noHand()},
      {"2 the fish", {tap("fishDummy")}, 2.7, {kTapped, cheer()}, {play(kW1, "fishBig")}, noHand()},
      {"3 bandage over the body",
       {rub("btn2", "bpDummy")},
       0.9,
       {kTapped, looped("sounds/cotton.mp3"), kDone, once("sounds/level1/dirtdone.mp3"), cheer()},
       {},
       kAtBody},
      {"4 tool button 3", {tap("btn3")}, 2.7, {kTapped}, {play(kW1, "bpIn"), loop(kW1, "bpBlink")}},
      {"5 stethoscope onto the body", {drag("bp", "bpDummy")}, 8.7,
       {kTapped, looped("sounds/stethoscope.mp3"), cheer()}, {pauseAt(kW1, 1110), play(kW1, "bpMove")}, kAtBody},
      {"6 tool button 4", {tap("btn4")}, 2.7, {kTapped}, {play(kMain, "sringeIn"), loop(kMain, "sringeBlink")}},
      {"7 syringe onto the body", {drag("sringe", "bpDummy")}, 8.2, {kTapped, cheer()},
       {pauseAt(kMain, 150), play(kMain, "sringeMove"), play(kMain, "gridOut"), play(kW1, "fishOut")}, kAtBody},
      {"8 tool button 5", {tap("btn5")}, 4.4, {kTapped, cheer()},
       {play(kW2, "shipIn"), play(kW2, "repairIn"), loop(kW2, "itemBlink1")}},
  };
  for (const Row& r : shipRows()) rows.push_back(r);
  rows.push_back({"12 tool button 7", {tap("btn7")}, 2.4, {kTapped, cheer()},
                  {play(kW2, "hammerIn"), loop(kW2, "hammerBlink1")}});
  for (const Row& r : hammerRows()) rows.push_back(r);
  rows.push_back({"14 tool button 8", {tap("btn8")}, 3.2, {kTapped, cheer()},
                  {play(kW3, "partsIn1"), loop(kW3, "hand1")}});
  for (const Row& r : pieceRows()) rows.push_back(r);
  const std::vector<Row> rest = {
      {"18 tick after the pieces", {tap("tickBtn")}, 5.2, {kTapped, cheer(), cheer()},
       {play(kW3, "out"), pauseAt(kW3, 1390), play(kW2, "flagMove"), play(kMain, "gridOut1")}},
      {"19 paint button", {tap("btnpaint")}, 0.2, {kTapped}, {}},
      {"20 a colour from the second page", {tap("gridButn1"), tap("br5")}, 0, {kTapped, kTapped}, {}},
      {"20 tick after the colour", {tap("tickBtn")}, 0.2, {kTapped}, {loop(kW2, "hand")}},
      {"21 paintbrush over the ship",
       {rub("paintbrush", "working2/ship")},
       0.9,
       {kTapped, looped("sounds/paint-brush.mp3"), kDone, once("sounds/level1/dirtdone.mp3"), cheer()},
       {pauseAt(kW2, 2410), loop(kMain, "blink")},
       noHand()},
      {"22 first category opened", {tap("btnD1")}, 0, {kTapped}, {}},
      {"22 a picture of it onto its mark",
       {drag("tray0_3", "handdd1")},
       1.0,
       {kTapped, once("sounds/dressUp/speaking/*"), kDone, cheer()},
       {},
       {},
       true},
      {"22 second category opened", {tap("btnD2")}, 0, {kTapped}, {}},
      {"22 a picture of it onto its mark: completion",
       {drag("tray1_4", "handdd2")},
       1.48,
       {kTapped, once("sounds/dressUp/speaking/*"), once("sounds/star-particles-2.mp3"),
        once("sounds/congratulation.mp3"), kDone, cheer()},
       {play(kLevelUp, "ToyRewardGiven"), loop(kLevelUp, "TextAni")}},
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

class ShipSteps : public StepTable {
 protected:
  // A picture of the open tray picked up and moved to `finger`, then held
  // there 0.8 s.
  void pickAndHold(const std::string& trayPicture, eng::Vec2 finger) {
    eng::InputRouter& input = eng::InputRouter::instance();
    input.injectTouchDown(0, eng::touchPointOf(*node(trayPicture)));
    frames(1);
    input.injectTouchMove(0, finger);
    frames(1);
    advance(0.8);
  }
  // The scene with the big banner closed and the opening over.
  void open() {
    run(GamePlaySceneLevel3::createScene());
    frames(1);
    closeBigBanner();
    advance(16.2);
  }
  // The rows before the first whose step begins with `step`.
  static std::vector<Row> rowsBefore(const std::string& step) { return rowsBetween("", step); }
  // The rows from the first whose step begins with `from` (empty: the first
  // row) up to the first whose step begins with `to`.
  static std::vector<Row> rowsBetween(const std::string& from, const std::string& to) {
    std::vector<Row> rows = shipRepairRows();
    auto first = rows.begin();
    while (!from.empty() && first != rows.end() && first->step.rfind(from, 0) != 0) ++first;
    auto end = first;
    while (end != rows.end() && end->step.rfind(to, 0) != 0) ++end;
    return {first, end};
  }
  GamePlaySceneLevel3* layer() const {
    for (eng::Node* c : running()->children())
      if (auto* s = dynamic_cast<GamePlaySceneLevel3*>(c)) return s;
    return nullptr;
  }
};

TEST_F(ShipSteps, TheOpeningAndEveryStepSoundAnimateAndArmTheNextOnTime) {
  run(GamePlaySceneLevel3::createScene());
  frames(1);
  mark();
  closeBigBanner();  // seen at the next 2 s check
  advance(16.2);
  std::string why;
  // The close button's touch plays the banner's selection sound.
  EXPECT_TRUE(matches(since(), {kTapped},
                      {play("promotion/BigBannerland.csb", "Empty"), loop(kW1, "fish1"), play(kW1, "sharkIn"),
                       loop(kW1, "sharkEnjoy"), play(kMain, "gridIn")},
                      &why))
      << "the opening" << why;
  playToTheLevelUpMenu(shipRepairRows());
}

// The paintbrush let go off the ship and picked up again on its way home
// stays in the hand (its move home and the "hand" loop after it end).
TEST_F(ShipSteps, ThePaintbrushPickedUpAgainOnItsWayHomeStaysInTheHand) {
  open();
  ASSERT_TRUE(playRows(rowsBefore("21 ")));
  const eng::Vec2 away{700, 520};
  eng::InputRouter& input = eng::InputRouter::instance();
  drag(eng::touchPointOf(*node("paintbrush")), away);
  frames(2);
  input.injectTouchDown(0, eng::touchPointOf(*node("paintbrush")));
  frames(1);
  input.injectTouchMove(0, away);
  frames(1);
  advance(0.8);
  EXPECT_TRUE(node("paintbrush")->visible());
  EXPECT_NEAR(node("paintbrush")->position().x, away.x, 1e-3);
  EXPECT_NEAR(node("paintbrush")->position().y, away.y, 1e-3);
  input.injectTouchUp(0, away);
}

// A ship part, nail, the hammer or a piece let go off its target goes home
// in 0.2 s, and 0.2 s after the release the scene starts its blink again.
// Picked up again before that, at any moment, it stays at the finger, shown
// and unblinking (its timeline paused at the pick pose), for as long as it
// is held; let go again, it goes home and blinks 0.2 s after that release.
TEST_F(ShipSteps, APiecePickedUpAgainBeforeItsBlinkIsBackStaysInTheHand) {
  struct Case {
    const char* step;  // the row that places it
    const char* piece;
    int timeline;  // 2, 3: working timelines 2, 3
    const char* blink;
    eng::Vec2 away;  // off its target, on a straight line from home
  };
  const Case cases[] = {
      {"9 ship part 1", "itemRepair1", 2, "itemBlink1", {900, 100}},
      {"11 nail 1", "nail1", 2, "nailBlink1", {900, 100}},
      {"13 hammer on mark 1", "hammer", 2, "hammerBlink1", {900, 100}},
      {"15 piece p1", "p1", 3, "hand1", {120, 560}},
      {"16 piece pp1", "pp1", 3, "handd1", {120, 560}},
      {"17 piece ppp1", "ppp1", 3, "handdd1", {120, 560}},
  };
  struct Pick {
    int after;     // frames from the release to the pick-up; the blink is due at 6
    double holds;  // seconds it is held; 0: let go again before the first blink was due
  };
  const Pick picks[] = {{1, 0.8}, {3, 0.8}, {5, 0.8}, {1, 0}};
  eng::InputRouter& input = eng::InputRouter::instance();
  open();
  std::string from;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    ASSERT_TRUE(playRows(rowsBetween(from, c.step)));
    from = c.step;
    eng::Node* piece = node(c.piece);
    const eng::Timeline* timeline = layer()->timeline(c.timeline);
    ASSERT_TRUE(timeline->playing() && timeline->currentAnimation() == c.blink);
    const eng::Vec2 home = piece->position();
    for (const Pick& k : picks) {
      SCOPED_TRACE("picked up " + std::to_string(k.after) + " frames after the release");
      drag(eng::touchPointOf(*piece), c.away, 1);
      frames(k.after - 1);  // the release took one frame already
      input.injectTouchDown(0, eng::touchPointOf(*piece));
      frames(1);
      const eng::Vec2 finger{c.away.x - 40, c.away.y + 20};
      input.injectTouchMove(0, finger);
      frames(1);
      advance(k.holds);
      EXPECT_TRUE(piece->visible());
      EXPECT_NEAR(piece->position().x, finger.x, 1e-3);
      EXPECT_NEAR(piece->position().y, finger.y, 1e-3);
      EXPECT_FALSE(timeline->playing()) << timeline->currentAnimation() << " runs with it in the hand";
      input.injectTouchUp(0, finger);
      frames(5);
      EXPECT_FALSE(timeline->playing()) << "blinks before 0.2 s after its last release";
      frames(2);
      EXPECT_TRUE(timeline->playing() && timeline->currentAnimation() == c.blink);
      EXPECT_NEAR(piece->position().x, home.x, 1e-3);
      EXPECT_NEAR(piece->position().y, home.y, 1e-3);
      advance(0.3);
    }
  }
}

// The picked picture let go off its mark glides home and is hidden 0.25 s
// later; a picture picked from the tray again before then stays shown under
// the finger, and is hidden 0.25 s after its own release.
TEST_F(ShipSteps, APicturePickedAgainBeforeTheLastOneIsHiddenStaysShown) {
  open();
  ASSERT_TRUE(playRows(rowsBefore("22 first category")));
  eng::InputRouter& input = eng::InputRouter::instance();
  eng::Node* picked = node("selecItem");
  const eng::Vec2 away{820, 560};
  tapNode("btnD1");
  drag(eng::touchPointOf(*node("tray0_3")), away, 1);
  tapNode("btnD1");  // two frames
  const eng::Vec2 finger{760, 580};
  pickAndHold("tray0_2", finger);
  EXPECT_TRUE(picked->visible());
  EXPECT_NEAR(picked->position().x, finger.x, 1e-3);
  EXPECT_NEAR(picked->position().y, finger.y, 1e-3);
  input.injectTouchUp(0, finger);
  frames(7);
  EXPECT_TRUE(picked->visible());
  frames(1);
  EXPECT_FALSE(picked->visible());
  EXPECT_NEAR(picked->position().x, 48, 1e-3);
  EXPECT_NEAR(picked->position().y, 300, 1e-3);
}

// A picture dropped on its mark glides onto it for 0.4 s; one picked from
// the tray during the glide stays under the finger, and the dropped one is
// placed and cheered all the same.
TEST_F(ShipSteps, APicturePickedDuringTheGlideOfADropStaysInTheHand) {
  open();
  ASSERT_TRUE(playRows(rowsBefore("22 first category")));
  eng::InputRouter& input = eng::InputRouter::instance();
  auto* picked = static_cast<eng::Picture*>(node("selecItem"));
  tapNode("btnD1");
  drag(eng::touchPointOf(*node("tray0_0")), eng::touchPointOf(*node("handdd1")), 1);
  tapNode("btnD1");  // two frames into the glide
  audio().clear();
  const eng::Vec2 finger{760, 580};
  pickAndHold("tray0_2", finger);
  EXPECT_TRUE(picked->visible());
  EXPECT_EQ(picked->file(), "Level3/item_0/small/3.png");
  EXPECT_NEAR(picked->position().x, finger.x, 1e-3);
  EXPECT_NEAR(picked->position().y, finger.y, 1e-3);
  EXPECT_EQ(static_cast<eng::Picture*>(node("flag1"))->file(), "Level3/item_0/1.png");
  const auto& calls = audio().calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const eng::AudioCall& c) {
    return c.kind == eng::AudioCall::Kind::PlayEffect && c.file == "sounds/completion.mp3";
  }));
  input.injectTouchUp(0, finger);
  advance(0.5);
  EXPECT_FALSE(picked->visible());
  EXPECT_EQ(static_cast<eng::Picture*>(node("flag1"))->file(), "Level3/item_0/1.png");
}

// Every tool button and the paint button, once used, start nothing when
// tapped again at any later step.
TEST_F(ShipSteps, AUsedButtonTappedAgainStartsNothing) {
  const std::vector<SecondTap> used = {
      {"0 tool button 1", steptable::tap("btn1")}, {"3 bandage over the body", steptable::tap("btn2")},
      {"4 tool button 3", steptable::tap("btn3")}, {"6 tool button 4", steptable::tap("btn4")},
      {"8 tool button 5", steptable::tap("btn5")}, {"10 tool button 6", steptable::tap("btn6")},
      {"12 tool button 7", steptable::tap("btn7")}, {"14 tool button 8", steptable::tap("btn8")},
      {"19 paint button", steptable::tap("btnpaint")},
  };
  open();
  EXPECT_TRUE(playRows(shipRepairRows(), std::nullopt, used));
}

}  // namespace
