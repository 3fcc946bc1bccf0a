// The frozen fish scene played by touches: the whole script to the level-up
// menu, and the edge cases of its gate, drops, rubs and choices.
#include <gtest/gtest.h>

#include "engine/input/input_router.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "engine/ui/button_menu.h"
#include "engine/ui/picture_button.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "tests/game/freeze_fixture.h"

namespace {

using eng::Vec2;
using freezetest::Freeze;

void expectAt(eng::Node* n, Vec2 want, const char* what) {
  ASSERT_NE(n, nullptr) << what;
  EXPECT_NEAR(n->position().x, want.x, 0.01) << what;
  EXPECT_NEAR(n->position().y, want.y, 0.01) << what;
}

const std::string& pictureOf(eng::Node* n) { return static_cast<eng::Picture*>(n)->file(); }

TEST_F(Freeze, IsBuiltFromItsFilesWithTheButtonsAndAPhysicsFrame) {
  start();
  EXPECT_EQ(screenClass(), "GamePlaySceneFreeze");
  expectAt(node("homeButton"), {154.9f, 39}, "home");
  expectAt(node("nextButton"), {235.75f, 39}, "next");
  EXPECT_FALSE(shown("handHint"));
  EXPECT_FALSE(shown("tickBtn"));
  EXPECT_FALSE(shown("warmWater"));
  EXPECT_FALSE(shown("bar"));
  EXPECT_EQ(barFill(), 0);
  EXPECT_EQ(node("stuck5/house1")->opacity(), 0);
  EXPECT_EQ(node("bandage/bandage1")->opacity(), 0);
  EXPECT_EQ(node("dust")->opacity(), 255);
  EXPECT_EQ(pictureOf(node("paintbrush")), "Brushes/1.png");
  EXPECT_EQ(pictureOf(node("sweetHome")), "Brushes/home/1.png");

  // One edge box the size of the screen; contacts are refused.
  auto* stage = dynamic_cast<eng::PhysicsStage*>(running());
  ASSERT_NE(stage, nullptr);
  ASSERT_EQ(stage->world()->bodies().size(), 1u);
  eng::PhysicsBody* edge = stage->world()->bodies()[0];
  EXPECT_EQ(edge->size(), eng::Size(960, 640));
  EXPECT_EQ(edge->borderWidth(), 3);
  EXPECT_EQ(edge->material(), eng::PhysicsMaterial{});
  EXPECT_EQ(edge->box(), eng::Rect(0, 0, 960, 640));
  EXPECT_FALSE(stage->world()->reportContact(edge, edge));
}

TEST_F(Freeze, StaysInertUntilTheBigBannerIsClosed) {
  start();
  advance(10);
  tapNode("grid/btn1");
  tapNode("homeButton");
  EXPECT_FALSE(pulsing("grid/btn1"));
  EXPECT_FALSE(shown("warmWater"));
  EXPECT_EQ(screenClass(), "GamePlaySceneFreeze");

  closeBigBanner();  // seen at the next 2 s check
  advance(5.5);
  EXPECT_FALSE(pulsing("grid/btn1"));
  EXPECT_EQ(played("sounds/rescueFish.mp3"), 0);
  advance(0.6);
  EXPECT_TRUE(pulsing("grid/btn1"));
  EXPECT_EQ(played("sounds/rescueFish.mp3"), 1);
}

TEST_F(Freeze, APlaythroughByTouchesReachesTheLevelUpMenuForLevel1) {
  open();
  play(0, 3);
  // The bowl follows the finger; off its target it goes back to its place.
  press(at("bowl"), {{300, 500}});
  expectAt(node("bowl"), {300, 500}, "bowl under the finger");
  lift({300, 500});
  advance(0.5);
  expectAt(node("bowl"), {471.8f, 338.33f}, "bowl home");

  play(3, 5);
  expectAt(node("jug"), {679.49f, 307.9f}, "jug after the panel is put away");
  play(5, 10);
  for (const char* ice : {"stuck1/ice", "stuck2/ice", "stuck3/ice", "stuck4/ice", "stuck5/ice"})
    EXPECT_EQ(node(ice)->opacity(), 0) << ice << " has not melted";
  play(10, 12);
  for (const char* b : {"b1", "b2", "b3", "b4", "b5", "b6"}) {
    EXPECT_FALSE(shown(b)) << b;
    EXPECT_EQ(node(b)->scale(), 0) << b;
  }
  play(12, 22);
  EXPECT_EQ(node("mainFish")->childAt({"centerBone", "bodyBone", "rashes"})->opacity(), 0);
  EXPECT_EQ(node("bandage/bandage1")->opacity(), 255);
  EXPECT_EQ(node("dust")->opacity(), 0);

  // The colour panel's pages.
  play(22, 23);
  EXPECT_TRUE(shown("br1"));
  EXPECT_FALSE(shown("br4"));
  tapNode("gridBtn2");
  EXPECT_FALSE(shown("br1"));
  EXPECT_TRUE(shown("br4"));
  tapNode("gridBtn1");
  EXPECT_TRUE(shown("br1"));
  EXPECT_FALSE(shown("br4"));
  play(23, 25);
  EXPECT_EQ(pictureOf(node("paintbrush")), "Brushes/2.png");
  EXPECT_EQ(pictureOf(node("stuck5/house1")), "Brushes/house/2.png");
  play(25, 28);
  EXPECT_EQ(node("stuck5/house1")->opacity(), 255);
  EXPECT_TRUE(shown("sweetHome"));
  EXPECT_EQ(pictureOf(node("sweetHome")), "Brushes/home/5.png");
  // The choice waits for its tick.
  EXPECT_TRUE(shown("tickBtn"));
  EXPECT_TRUE(shown("homeGrid"));
  play(28, 29);
  EXPECT_FALSE(shown("tickBtn"));
  EXPECT_FALSE(shown("homeGrid"));

  ASSERT_NE(node("levelUp"), nullptr);
  EXPECT_EQ(node("levelUp")->className(), "LevelUp");
  EXPECT_EQ(static_cast<LevelUp*>(node("levelUp"))->activity(), 1);
  EXPECT_EQ(node("homeButton")->scale(), 0);
  EXPECT_EQ(node("nextButton")->scale(), 0);
  EXPECT_FALSE(scene()->soundButton()->visibleInTree());
  EXPECT_EQ(played("sounds/star-particles-2.mp3"), 1);

  // The confirmed home panel cannot be brought back for a second ending.
  tapNode("homeBtn1");
  EXPECT_FALSE(node("home1")->visible());
  tapNode("home1");
  EXPECT_FALSE(shown("tickBtn"));
  tapNode("tickBtn");
  advance(3);
  EXPECT_EQ(played("sounds/star-particles-2.mp3"), 1);

  // Replay: a new scene, as authored, back at step 0.
  tapNode("levelUp/replay");
  advance(0.6);
  ASSERT_EQ(screenClass(), "GamePlaySceneFreeze");
  EXPECT_FALSE(shown("warmWater"));
  EXPECT_TRUE(shown("b1"));
  EXPECT_EQ(node("stuck1/ice")->opacity(), 220);
  EXPECT_EQ(node("homeButton")->scale(), 1);
  closeBigBanner();
  advance(6.1);
  EXPECT_TRUE(pulsing("grid/btn1"));
}

TEST_F(Freeze, TheEyeFollowsTheFingerAndComesBackWhenItLifts) {
  open();
  eng::Node* lens = node("lens");
  const Vec2 rest = lens->position();
  press({900, 600}, {{850, 580}});
  EXPECT_GT(lens->position().x, rest.x);
  EXPECT_GT(lens->position().y, rest.y);
  lift({850, 580});
  EXPECT_EQ(lens->position(), rest);
}

TEST_F(Freeze, AJugDroppedBesideItsBlockGoesBackAndWaits) {
  open();
  play(0, 5);
  press(at("jug"), {{300, 500}});
  expectAt(node("jug"), {300, 500}, "jug under the finger");
  EXPECT_TRUE(shown("handHint"));
  expectAt(node("handHint"), {150, 200}, "hint on block 1");
  lift({300, 500});
  EXPECT_FALSE(shown("handHint"));
  advance(0.5);
  expectAt(node("jug"), {679.49f, 307.9f}, "jug home");
  EXPECT_TRUE(pulsing("jug"));
  play(5, 6);
  EXPECT_EQ(node("stuck1/ice")->opacity(), 0);
}

TEST_F(Freeze, LitterCountsEveryBinnedDropWithTheGateClosedBetween) {
  open();
  play(0, 11);
  drag(at("b2"), at("binBack"));
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  // While the gate is closed nothing reacts, the buttons included.
  tapNode("homeButton");
  drag(at("b1"), at("binBack"));
  advance(0.5);
  EXPECT_EQ(screenClass(), "GamePlaySceneFreeze");
  EXPECT_TRUE(shown("b1"));
  advance(1.0);
  EXPECT_TRUE(store().getBool(keys::touchState, false));

  // Binning b1 makes b2, already binned, pickable again: touched, it is
  // shown, and its second drop counts.
  drag(at("b1"), at("binBack"));
  advance(1.6);
  EXPECT_FALSE(shown("b2"));
  press(at("b2"));
  EXPECT_TRUE(shown("b2"));
  lift(at("b2"));
  advance(0.5);
  drag(at("b2"), at("binBack"));
  advance(1.6);
  for (const char* b : {"b3", "b4"}) {
    drag(at(b), at("binBack"));
    advance(1.6);
  }
  EXPECT_TRUE(shown("b5"));
  EXPECT_TRUE(shown("b6"));
  drag(at("b5"), at("binBack"));  // the sixth counted drop
  advance(3.3);
  for (const char* b : {"b5", "b6"}) {
    EXPECT_FALSE(shown(b)) << b;
    EXPECT_EQ(node(b)->scale(), 0) << b;
  }
  EXPECT_TRUE(pulsing("grid/btn3"));
  EXPECT_TRUE(store().getBool(keys::touchState, false));
}

TEST_F(Freeze, TheBrushFillsTheBarIn250OverlappingMovesAndFinishesOnThe251st) {
  open();
  play(0, 13);
  // Off the dust nothing changes.
  press(at("brush"), std::vector<Vec2>(20, Vec2{800, 500}));
  EXPECT_EQ(barFill(), 0);
  EXPECT_FALSE(shown("bar"));
  EXPECT_EQ(node("dust")->opacity(), 255);
  lift({800, 500});
  advance(0.5);
  expectAt(node("brush"), {526.34f, 178.2f}, "brush home");

  // 100 overlapping moves, a release, 150 more: 250 fill the bar, the
  // 251st finishes the dust.
  rub(at("brush"), "dust", 99);
  EXPECT_NEAR(barFill(), 0.4, 1e-4);
  EXPECT_EQ(node("dust")->opacity(), 155);
  advance(0.5);
  EXPECT_TRUE(shown("bar"));
  EXPECT_NEAR(barFill(), 0.4, 1e-4);
  rub(at("brush"), "dust", 149);
  EXPECT_GE(barFill(), 1.0f);
  EXPECT_EQ(node("dust")->opacity(), 5);
  EXPECT_TRUE(shown("brush"));
  advance(0.5);
  press(at("brush"), {at("dust")});
  EXPECT_FALSE(shown("bar"));
  EXPECT_EQ(barFill(), 0);
  EXPECT_EQ(node("dust")->opacity(), 0);
  lift(at("dust"));
  advance(1.0);
  EXPECT_FALSE(shown("brush"));
  EXPECT_TRUE(pulsing("grid/btn4"));
}

TEST_F(Freeze, TheBandageReleasedEarlyIsPutAwayAndTheFifthButtonBringsItBack) {
  open();
  play(0, 19);
  press(at("grid/btn5"));
  EXPECT_TRUE(shown("bandage"));
  EXPECT_FALSE(shown("grid/btn5/item"));
  expectAt(node("handHint"), {550, 300}, "hint on the rash");
  lift(at("grid/btn5"));
  advance(0.5);
  EXPECT_FALSE(shown("bandage"));
  EXPECT_TRUE(shown("grid/btn5/item"));
  EXPECT_TRUE(pulsing("grid/btn5"));

  rub(at("grid/btn5"), "dummy", 9);
  EXPECT_NEAR(barFill(), 0.04, 1e-5);
  eng::Node* rash = node("mainFish")->childAt({"centerBone", "bodyBone", "rashes"});
  EXPECT_EQ(rash->opacity(), 245);
  EXPECT_EQ(node("bandage/bandage1")->opacity(), 10);
  advance(0.5);
  EXPECT_FALSE(shown("bandage"));
  rub(at("grid/btn5"), "dummy", 240);  // 250 in all: full, not yet done
  EXPECT_TRUE(shown("bandage"));
  press(at("grid/btn5"), {at("dummy")});
  lift(at("dummy"));
  EXPECT_EQ(rash->opacity(), 0);
  EXPECT_EQ(node("bandage/bandage1")->opacity(), 255);
  advance(1.0);
  EXPECT_FALSE(shown("bandage"));
  EXPECT_TRUE(pulsing("grid/btn6"));
}

// A tool released away from its target and picked up again while it is on
// its way home stays in the hand: its move home and what follows the move
// (a hint loop, the bandage put away) end with the pick-up.
TEST_F(Freeze, AToolPickedUpAgainOnItsWayHomeStaysInTheHand) {
  struct Case {
    int step;
    const char* tool;
    const char* touched;  // where the tool is picked up
  };
  const Case cases[] = {
      {3, "bowl", "bowl"},       {13, "brush", "brush"},  {15, "glue", "glue"},
      {16, "part1", "part1"},    {17, "part2", "part2"},  {19, "bandage", "grid/btn5"},
      {25, "paintbrush", "paintbrush"},
  };
  const Vec2 away{300, 560};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    open();
    play(0, c.step);
    press(at(c.touched), {away});
    lift(away);
    frames(2);  // on its way home
    press(at(c.touched), {away});
    advance(0.8);
    EXPECT_TRUE(shown(c.tool));
    expectAt(node(c.tool), away, "the tool under the finger");
    lift(away);
  }
}

// A piece of litter let go off the bin glides home in 0.2 s, and the scene
// starts its pulse 0.2 s after the release. Picked up again before then, at
// any moment, it stays under the finger and nothing moves or pulses it; let
// go again, it pulses from 0.2 s after that release, once.
TEST_F(Freeze, LitterPickedUpAgainBeforeItsPulseStaysStillInTheHand) {
  open();
  play(0, 11);
  expectLitterStillInTheHand(scene(), *scene(), {"b1", "b2", "b4", "b6"});
}

TEST_F(Freeze, ASwatchTapOnTheTickConfirmsTheColourInTheSameTouch) {
  open();
  play(0, 23);
  // br1 and the tick, once shown at (175, 460), overlap here.
  const Vec2 both{175, 420};
  ASSERT_TRUE(node("br1")->worldBoundingBox().contains(both));
  const Vec2 page2 = at("gridBtn2");
  tap(both);
  EXPECT_EQ(pictureOf(node("paintbrush")), "Brushes/1.png");
  EXPECT_FALSE(shown("tickBtn"));
  EXPECT_FALSE(shown("brushGrid"));
  EXPECT_EQ(node("brushGrid")->scale(), 0);
  EXPECT_EQ(node("br1")->scale(), 0);
  // The page buttons went with the panel: a tap where one was brings no
  // page back.
  tap(page2);
  EXPECT_FALSE(node("br4")->visible());
  advance(1.1);
  press(at("paintbrush"));
  expectAt(node("paintbrush"), {404.48f, 248.27f}, "paintbrush picked up");
  lift(at("paintbrush"));
}

struct Leaving {
  const char* button;
  const char* scene;
};

class FreezeButtons : public Freeze, public ::testing::WithParamInterface<Leaving> {};

TEST_P(FreezeButtons, LeaveTheSceneAtAnyStep) {
  const Leaving& l = GetParam();
  open();
  play(0, 2);  // mid-script
  tapNode(l.button);
  advance(0.6);
  EXPECT_EQ(screenClass(), l.scene);
}

INSTANTIATE_TEST_SUITE_P(Freeze, FreezeButtons,
                         ::testing::Values(Leaving{"nextButton", "GamePlaySceneOctupusStuck"},
                                           Leaving{"homeButton", "GamePlaySceneSelection"}),
                         [](const ::testing::TestParamInfo<Leaving>& info) {
                           return std::string(info.param.button);
                         });

TEST_F(Freeze, NextLeavesTheGateOpenAndHomeClosesItAndRemembersTheFirstActivity) {
  open();
  tapNode("nextButton");
  EXPECT_TRUE(store().getBool(keys::touchState, false));

  // Home closes the gate as the touch begins (the selection screen opens it
  // again once it is entered) and remembers the first activity.
  open();
  store().setInt(keys::HandPointerPosition, 0);
  const Vec2 home = at("homeButton");
  eng::InputRouter::instance().injectTouchDown(0, home);
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  EXPECT_EQ(store().getInt(keys::HandPointerPosition, 0), 1);
  frames(1);
  eng::InputRouter::instance().injectTouchUp(0, home);
  advance(0.6);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
}

TEST_F(Freeze, TheMoreGamesButtonKeepsTheSceneInertUntilTheScreenCloses) {
  open();
  tapNode("moreGame");
  EXPECT_TRUE(scene()->promotionBusy());
  EXPECT_NE(node("GamePlay"), nullptr);
  tapNode("grid/btn1");
  EXPECT_FALSE(shown("warmWater"));
  store().setBool(keys::MoreAppClick, true);
  advance(2.1);
  EXPECT_FALSE(scene()->promotionBusy());
  tapNode("grid/btn1");
  EXPECT_TRUE(shown("warmWater"));
}

// Home or next tapped right after a tool is dropped, before its step starts
// its looping sound: the sound must not start during the fade and play on
// over the next screen.
TEST_F(Freeze, LeavingJustAfterADropLeavesNoSoundLoopingInTheNextScreen) {
  struct Case {
    int step;
    const char* tool;
    const char* target;
    const char* button;
    const char* next;
  };
  for (const Case& c : {Case{3, "bowl", "jugPart", "nextButton", "GamePlaySceneOctupusStuck"},
                        Case{5, "jug", "stuck1", "homeButton", "GamePlaySceneSelection"}}) {
    SCOPED_TRACE(c.tool);
    open();
    play(0, c.step);
    const Vec2 target = at(c.target);
    press(at(c.tool), {target});
    lift(target);
    const std::size_t before = audio().calls().size();
    tapNode(c.button);
    advance(1.5);
    ASSERT_EQ(screenClass(), c.next);
    const auto& calls = audio().calls();
    for (std::size_t i = before; i < calls.size(); ++i)
      EXPECT_FALSE(calls[i].kind == eng::AudioCall::Kind::PlayEffect && calls[i].loop) << calls[i].text();
  }
}

}  // namespace
