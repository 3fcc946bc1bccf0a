// The ship-repair scene played headless through injected touches: its
// build and entry, the wait for the big banner, all 23 steps to the level-up
// menu, and the cases where a child does something else than the script
// expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/input/input_router.h"
#include "engine/particles/emitter.h"
#include "engine/render/screen_capture.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/node_path.h"
#include "game/activities/ship/ship_scene.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "tests/game/ship_fixture.h"

namespace {

using gametest::ShipTest;

TEST_F(ShipTest, AfterBuildingAndEntryTheWorkingNodesOfLaterStepsAreHiddenAndTheCameraIsOutOfReach) {
  start();
  for (const char* path : {"working3", "bandage", "bar", "brushGrid", "paintbrush", "working2/ship", "grid",
                           "selecItem", "handHint", "hand1", "hand2", "hand3", "hand4", "handdd1", "handdd2",
                           "tickBtn", "Sprite_1", "eyeMove"})
    EXPECT_FALSE(node(path)->visible()) << path;
  EXPECT_EQ(node("cameraButton")->scale(), 0);
  EXPECT_EQ(node("cameraButton")->position(), node("nextButton")->position());
  EXPECT_EQ(node("homeButton")->position(), (eng::Vec2{148.2f, 39.07f}));
  EXPECT_EQ(node("working2/ship")->opacity(), 0);
  EXPECT_EQ(node("rashes")->opacity(), 0);
  EXPECT_EQ(node("bandage1")->opacity(), 0);
  EXPECT_EQ(store().getInt(keys::handOnScene), 2);
  EXPECT_TRUE(eng::InputRouter::instance().accelerometerEnabled());
  // The fish breathes and the shark idles from the start.
  EXPECT_EQ(scene->timeline(1)->currentFrame(), 0);
  EXPECT_FALSE(scene->timeline(1)->playing());

  // The item tray: exactly 12 pictures, tagged 0 to 5 within each category.
  eng::Node* tray = node("grid");
  int pictures = 0;
  for (eng::Node* c : tray->children()) {
    if (c->name().rfind("tray", 0) != 0) continue;
    ++pictures;
    const int category = c->name()[4] - '0';
    const int tag = std::stoi(c->name().substr(6));
    EXPECT_EQ(c->tag(), tag) << c->name();
    EXPECT_LE(tag, 5);
    EXPECT_EQ(static_cast<eng::Picture*>(c)->file(),
              "Level3/item_" + std::to_string(category) + "/small/" + std::to_string(tag + 1) + ".png");
    EXPECT_EQ(c->localZOrder(), 3);
  }
  EXPECT_EQ(pictures, 12);
  EXPECT_EQ(node("tray0_4")->position(), (eng::Vec2{63.39f, 246.37f}));  // page 1, slot 1
}

TEST_F(ShipTest, NothingIsHandledBeforeTheBigBannerClosesAndToolButtonOnePulsesSixteenSecondsAfter) {
  store().setBool(keys::BigBannerCross, true);  // left over from an earlier scene
  start();
  advance(10);  // the banner stays up; the scene checks it every 2 s
  tapNode("btn1");
  tapNode("moreGame");
  EXPECT_EQ(screenClass(), "GamePlaySceneLevel3");
  EXPECT_EQ(findChildNamed("GamePlay"), nullptr);
  for (int step = 0; step < 17; ++step) EXPECT_FALSE(scene->ready(step)) << step;
  EXPECT_EQ(scene->timeline(1)->currentAnimation(), "");

  closeBigBanner();  // seen by the next 2 s check
  EXPECT_EQ(scene->timeline(1)->currentAnimation(), "fish1");
  advance(13.8);
  EXPECT_FALSE(scene->ready(0));
  advance(2.3);
  EXPECT_TRUE(scene->ready(0));
  EXPECT_EQ(scene->timeline(1)->currentAnimation(), "sharkEnjoy");
  EXPECT_EQ(node("rashes")->opacity(), 255);
  EXPECT_TRUE(node("eyeMove")->visible());
  EXPECT_GT(node("btn1")->runningActionCount(), 0u);  // pulsing
}

// The whole activity, by touches only, as a child plays it from the
// activity selection.
TEST_F(ShipTest, AChildPlaysAllTwentyThreeStepsToTheLevelUpMenu) {
  startFromSelection();
  openUp();

  // --- first act: the cage, the key, the rash, the stethoscope, the syringe
  tapNode("btn1");  // 0
  ASSERT_TRUE(waitFor([&] { return scene->ready(1); }, 8));
  EXPECT_TRUE(onScreen("cage"));
  EXPECT_EQ(scene->timeline(1)->currentAnimation(), "keyBlink");
  snapshot(0);
  dragNode("key", "lock");  // 1
  ASSERT_TRUE(waitFor([&] { return scene->ready(2); }, 6));
  EXPECT_FALSE(onScreen("cage"));
  EXPECT_TRUE(node("handHint")->visible());
  tapNode("fishDummy");  // 2
  ASSERT_TRUE(waitFor([&] { return scene->ready(3); }, 4));
  EXPECT_FALSE(node("handHint")->visible());
  EXPECT_NEAR(node("fish")->scale(), 1.0f, 1e-4);
  rubNode("btn2", "bpDummy", 251);  // 3
  EXPECT_EQ(node("rashes")->opacity(), 0);
  EXPECT_EQ(node("bandage1")->opacity(), 255);
  EXPECT_FALSE(node("bar")->visible());
  EXPECT_EQ(scene->rubProgress(), 0);
  EXPECT_TRUE(played("sounds/cotton.mp3"));
  ASSERT_TRUE(waitFor([&] { return scene->ready(4); }, 3));
  EXPECT_FALSE(node("bandage")->visible());
  EXPECT_TRUE(node("btn2/item")->visible());
  snapshot(4);
  tapNode("btn3");  // 4
  ASSERT_TRUE(waitFor([&] { return scene->ready(5); }, 4));
  dragNode("bp", "bpDummy");  // 5
  EXPECT_TRUE(played("sounds/stethoscope.mp3"));
  ASSERT_TRUE(waitFor([&] { return scene->ready(6); }, 10));
  EXPECT_FALSE(node("eyeMove")->visible());
  tapNode("btn4");  // 6
  ASSERT_TRUE(waitFor([&] { return scene->ready(7); }, 4));
  dragNode("sringe", "bpDummy");  // 7
  ASSERT_TRUE(waitFor([&] { return scene->ready(8); }, 10));
  EXPECT_FALSE(onScreen("fish"));
  for (const char* b : {"btn5", "btn6", "btn7", "btn8"}) EXPECT_TRUE(onScreen(b)) << b;
  snapshot(8);

  // --- second act: the ship
  tapNode("btn5");  // 8
  ASSERT_TRUE(waitFor([&] { return blinking(2, "itemBlink1"); }, 6));
  EXPECT_TRUE(onScreen("shipBody"));
  for (int i = 1; i <= 4; ++i) {  // 9
    const std::string part = "itemRepair" + std::to_string(i);
    if (i < 4) {
      // The next part is not armed yet: dropping it on the ship does nothing.
      const std::string later = "itemRepair" + std::to_string(i + 1);
      dragFromOnly(later, part, "dummyShip");
      advance(0.5);
      EXPECT_EQ(scene->timeline(2)->currentAnimation(), "itemBlink" + std::to_string(i)) << later;
    }
    dragNode(part, "dummyShip");
    EXPECT_EQ(scene->timeline(2)->currentAnimation(), "itemMove" + std::to_string(i));
    if (i < 4) {
      ASSERT_TRUE(waitFor([&] { return blinking(2, "itemBlink" + std::to_string(i + 1)); }, 3));
    }
  }
  ASSERT_TRUE(waitFor([&] { return scene->ready(9); }, 4));
  tapNode("btn6");  // 10
  ASSERT_TRUE(waitFor([&] { return blinking(2, "nailBlink1"); }, 4));
  for (int i = 1; i <= 4; ++i) {  // 11
    if (i < 4) {
      dragFromOnly("nail" + std::to_string(i + 1), "nail" + std::to_string(i), "dummyShip");
      advance(0.5);
      EXPECT_EQ(scene->timeline(2)->currentAnimation(), "nailBlink" + std::to_string(i));
    }
    dragNode("nail" + std::to_string(i), "dummyShip");
    if (i < 4) {
      ASSERT_TRUE(waitFor([&] { return blinking(2, "nailBlink" + std::to_string(i + 1)); }, 3));
    }
  }
  ASSERT_TRUE(waitFor([&] { return scene->ready(10); }, 4));
  tapNode("btn7");  // 12
  ASSERT_TRUE(waitFor([&] { return blinking(2, "hammerBlink1"); }, 4));
  snapshot(12);
  for (int i = 1; i <= 4; ++i) {  // 13
    const std::string mark = "hand" + std::to_string(i);
    if (i < 4) {
      // Only the armed mark takes the hammer.
      dragNode("hammer", "hand" + std::to_string(i + 1));
      advance(0.5);
      EXPECT_EQ(scene->timeline(2)->currentAnimation(), "hammerBlink" + std::to_string(i));
      EXPECT_TRUE(node(mark)->visible());  // shown when the hammer was picked, and it stays
    }
    dragNode("hammer", mark);
    EXPECT_FALSE(node(mark)->visible());
    EXPECT_TRUE(played("sounds/hammer.mp3"));
    if (i < 4) {
      ASSERT_TRUE(waitFor([&] { return blinking(2, "hammerBlink" + std::to_string(i + 1)); }, 6));
    }
  }
  ASSERT_TRUE(waitFor([&] { return scene->ready(11); }, 8));
  tapNode("btn8");  // 14
  ASSERT_TRUE(waitFor([&] { return blinking(3, "hand1"); }, 4));
  EXPECT_TRUE(node("working3")->visible());
  snapshot(14);
  const char* prefixes[3] = {"p", "pp", "ppp"};
  const char* hints[3] = {"hand", "handd", "handdd"};
  for (int s = 0; s < 3; ++s) {  // 15, 16, 17
    const std::string slot = "dummy" + std::to_string(s + 1);
    for (int i = 1; i <= 3; ++i) {
      const std::string piece = prefixes[s] + std::to_string(i);
      if (i < 3) {
        dragFromOnly(prefixes[s] + std::to_string(i + 1), piece, slot);
        advance(0.3);
        EXPECT_EQ(scene->timeline(3)->currentAnimation(), hints[s] + std::to_string(i)) << piece;
      }
      dragNode(piece, slot);
      EXPECT_EQ(scene->timeline(3)->currentAnimation(), piece);
      if (i < 3) {
        ASSERT_TRUE(waitFor([&] { return blinking(3, hints[s] + std::to_string(i + 1)); }, 3));
      }
    }
    if (s < 2) {
      ASSERT_TRUE(waitFor([&] { return blinking(3, hints[s + 1] + std::string("1")); }, 6));
    }
  }
  ASSERT_TRUE(waitFor([&] { return scene->ready(12); }, 5));
  EXPECT_TRUE(node("tickBtn")->visible());
  tapNode("tickBtn");  // 18
  EXPECT_FALSE(node("tickBtn")->visible());
  ASSERT_TRUE(waitFor([&] { return scene->ready(13); }, 7));
  EXPECT_FALSE(onScreen("bench"));
  EXPECT_FALSE(onScreen("btnGrid/btn8"));
  EXPECT_TRUE(onScreen("btnpaint"));
  tapNode("btnpaint");  // 19
  EXPECT_TRUE(node("brushGrid")->visible());
  advance(0.3);
  EXPECT_TRUE(node("br1")->visible());
  EXPECT_FALSE(node("br4")->visible());
  // The panel's second page, then the second colour of it.
  tapNode("gridButn1");
  EXPECT_FALSE(node("br1")->visible());
  EXPECT_TRUE(node("br5")->visible());
  tapNode("br5");  // 20
  EXPECT_EQ(static_cast<eng::Picture*>(node("working2/ship"))->file(), "ship/5.png");
  EXPECT_TRUE(node("working2/ship")->visible());
  EXPECT_EQ(node("working2/ship")->opacity(), 0);
  EXPECT_TRUE(node("paintbrush")->visible());
  EXPECT_EQ(node("tickBtn")->position(), (eng::Vec2{175, 460}));
  tapNode("tickBtn");
  EXPECT_FALSE(node("brushGrid")->visible());
  ASSERT_TRUE(waitFor([&] { return scene->ready(16); }, 1));
  snapshot(16);
  // Lifted after a fifth of the rub: the brush goes home and nudges again,
  // the paint and the bar keep what they had.
  rubNode("paintbrush", "working2/ship", 50);  // 21
  EXPECT_FALSE(static_cast<eng::Emitter*>(node("paintPart"))->active());
  advance(0.25);
  EXPECT_NEAR(node("paintbrush")->position().x, 771.28f, 1e-3);
  EXPECT_NEAR(node("paintbrush")->position().y, 239.53f, 1e-3);
  advance(0.2);
  EXPECT_TRUE(blinking(2, "hand"));
  EXPECT_NEAR(scene->rubProgress(), 0.2f, 1e-4);
  EXPECT_EQ(node("working2/ship")->opacity(), 50);
  rubNode("paintbrush", "working2/ship", 201);
  EXPECT_EQ(node("working2/ship")->opacity(), 255);
  EXPECT_TRUE(played("sounds/paint-brush.mp3"));
  ASSERT_TRUE(waitFor([&] { return blinking(0, "blink"); }, 3));
  EXPECT_FALSE(node("paintbrush")->visible());
  // The colour panel is gone: its page buttons and swatches, tapped where
  // they were, neither recolour the ship nor arm painting again.
  for (const char* gone : {"gridButn1", "br4", "gridButn2", "br1", "tickBtn"}) tapNode(gone);
  EXPECT_EQ(static_cast<eng::Picture*>(node("working2/ship"))->file(), "ship/5.png");
  EXPECT_FALSE(scene->ready(14));
  advance(0.5);
  EXPECT_FALSE(scene->ready(16));

  // --- third act: one picture of each category on its mark
  // The page buttons work while the tray is hidden; they only turn the page.
  tapNode("gridBu1");
  EXPECT_FALSE(node("grid")->visible());
  tapNode("btnD1");  // 22
  EXPECT_TRUE(node("grid")->visible());
  EXPECT_TRUE(node("tray0_3")->visible());
  EXPECT_FALSE(node("tray0_0")->visible());
  // Let go anywhere but on the mark: the picture goes back and hides, the
  // category stays to be done.
  drag(eng::touchPointOf(*node("tray0_3")), {200, 300});
  EXPECT_FALSE(node("grid")->visible());
  EXPECT_FALSE(node("handdd1")->visible());
  advance(0.3);
  EXPECT_FALSE(node("selecItem")->visible());
  EXPECT_EQ(node("selecItem")->position(), (eng::Vec2{48, 300}));
  EXPECT_EQ(static_cast<eng::Picture*>(node("flag1"))->file(), "Level3/flag.png");
  tapNode("btnD1");
  dragNode("tray0_3", "handdd1");
  EXPECT_FALSE(scene->completed());
  advance(0.5);
  EXPECT_EQ(static_cast<eng::Picture*>(node("flag1"))->file(), "Level3/item_0/4.png");
  // A second picture of the same category replaces it and does not complete.
  tapNode("btnD1");
  dragNode("tray0_5", "handdd1");
  advance(0.5);
  EXPECT_EQ(static_cast<eng::Picture*>(node("flag1"))->file(), "Level3/item_0/6.png");
  EXPECT_FALSE(scene->completed());
  EXPECT_EQ(findChildNamed("levelUp"), nullptr);
  snapshot(20);
  tapNode("btnD2");
  dragNode("tray1_4", "handdd2");
  ASSERT_TRUE(scene->completed());
  eng::Node* levelUp = findChildNamed("levelUp");
  ASSERT_NE(levelUp, nullptr);
  EXPECT_EQ(static_cast<LevelUp*>(levelUp)->activity(), 3);
  EXPECT_EQ(levelUp->localZOrder(), 20);
  EXPECT_TRUE(played("sounds/star-particles-2.mp3"));
  EXPECT_EQ(node("homeButton")->scale(), 0);
  EXPECT_EQ(node("nextButton")->scale(), 0);
  EXPECT_FALSE(node("soundButton")->parent()->visible());
  advance(0.5);
  EXPECT_EQ(static_cast<eng::Picture*>(node("Sprite_1"))->file(), "Level3/item_1/5.png");
  EXPECT_TRUE(node("Sprite_1")->visible());
  snapshot(22);

  // The scene still takes touches under the menu; a later drop that again
  // finds both categories done opens no second menu.
  advance(2);
  tapNode("btnD1");
  dragNode("tray0_4", "handdd1");
  advance(1);
  int menus = 0;
  for (eng::Node* c : scene->children()) menus += c->name() == "levelUp";
  EXPECT_EQ(menus, 1);

  // Replay: a new visit starts again at the opening, with nothing kept.
  tapNode("replay");
  ASSERT_TRUE(waitFor([&] { return eng::Engine::instance().runningStage() != scene->parent(); }, 2));
  advance(1);
  GamePlaySceneLevel3* again = runningScene();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->completed());
  EXPECT_FALSE(again->ready(0));
  EXPECT_FALSE(node("working3")->visible());
  EXPECT_EQ(node("working2/ship")->opacity(), 0);
}

TEST_F(ShipTest, LiftingTheFingerDuringTheBandageRubKeepsTheProgressAndSendsTheBandageHome) {
  start();
  openUp();
  tapNode("btn1");
  ASSERT_TRUE(waitFor([&] { return scene->ready(1); }, 8));
  dragNode("key", "lock");
  ASSERT_TRUE(waitFor([&] { return scene->ready(2); }, 6));
  tapNode("fishDummy");
  ASSERT_TRUE(waitFor([&] { return scene->ready(3); }, 4));

  rubNode("btn2", "bpDummy", 100);
  EXPECT_NEAR(scene->rubProgress(), 0.4f, 1e-4);
  EXPECT_EQ(node("rashes")->opacity(), 155);
  EXPECT_EQ(node("bandage1")->opacity(), 100);
  EXPECT_TRUE(stoppedAllEffectsSinceRub());  // the rub sound stops with the finger
  advance(0.5);
  EXPECT_FALSE(node("bandage")->visible());
  EXPECT_TRUE(node("btn2/item")->visible());
  EXPECT_GT(node("btn2")->runningActionCount(), 0u);  // pulses again
  EXPECT_TRUE(node("bar")->visible());                 // the bar keeps its fill
  EXPECT_TRUE(scene->ready(3));

  // The next rub goes on from there: 150 more fill it, one more completes it.
  rubNode("btn2", "bpDummy", 150);
  EXPECT_TRUE(scene->ready(3));
  EXPECT_EQ(node("rashes")->opacity(), 5);
  rubNode("btn2", "bpDummy", 1);
  EXPECT_FALSE(scene->ready(3));
  EXPECT_EQ(node("rashes")->opacity(), 0);
}

// The key, the stethoscope and the syringe let go away from their targets:
// each glides home in 0.2 s, its blink loop comes back 0.2 s later, and the
// step stays armed, so the child picks it up again and finishes it.
TEST_F(ShipTest, LettingGoOfAToolAwayFromItsTargetSendsItHomeAndItsBlinkComesBack) {
  struct Case {
    const char* tool;
    eng::Vec2 home;
    int timeline;  // 0 the main timeline, 1 working timeline 1
    const char* blink;
    int ready;
    const char* target;
  };
  const Case cases[] = {
      {"key", {134.2f, 235.31f}, 1, "keyBlink", 1, "lock"},
      {"bp", {673.46f, 210.39f}, 1, "bpblink", 5, "bpDummy"},
      {"sringe", {672.57f, 257.65f}, 0, "sringeBlink", 7, "bpDummy"},
  };
  // What arms each case after the one before it is done.
  const std::function<void()> arm[] = {
      [&] { tapNode("btn1"); },
      [&] {
        ASSERT_TRUE(waitFor([&] { return scene->ready(2); }, 6));
        tapNode("fishDummy");
        ASSERT_TRUE(waitFor([&] { return scene->ready(3); }, 4));
        rubNode("btn2", "bpDummy", 251);
        ASSERT_TRUE(waitFor([&] { return scene->ready(4); }, 3));
        tapNode("btn3");
      },
      [&] {
        ASSERT_TRUE(waitFor([&] { return scene->ready(6); }, 10));
        tapNode("btn4");
      },
  };
  start();
  openUp();
  for (int c = 0; c < 3; ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.tool);
    arm[c]();
    ASSERT_TRUE(waitFor([&] { return scene->ready(k.ready); }, 8));
    advance(0.5);
    // Up and away from the fish and the lock.
    drag(eng::touchPointOf(*node(k.tool)), {700, 520});
    EXPECT_FALSE(node("handHint")->visible());
    EXPECT_TRUE(scene->ready(k.ready));
    advance(0.25);
    EXPECT_NEAR(node(k.tool)->position().x, k.home.x, 1e-3);
    EXPECT_NEAR(node(k.tool)->position().y, k.home.y, 1e-3);
    EXPECT_FALSE(scene->timeline(k.timeline)->playing());  // still paused at the pick frame
    advance(0.2);
    EXPECT_TRUE(blinking(k.timeline, k.blink));
    dragNode(k.tool, k.target);
    EXPECT_FALSE(scene->ready(k.ready));
  }
}

// A tool let go away from its target and picked up again on its way home
// stays in the hand: the move home and what follows it (the blink, the
// bandage put away) end with the pick-up.
TEST_F(ShipTest, AToolPickedUpAgainOnItsWayHomeStaysInTheHand) {
  struct Case {
    const char* tool;
    const char* touched;  // where it is picked up
    int ready;
  };
  const Case cases[] = {{"key", "key", 1}, {"bandage", "btn2", 3}, {"bp", "bp", 5}, {"sringe", "sringe", 7}};
  // What arms each case after the one before it is done.
  const std::function<void()> arm[] = {
      [&] { tapNode("btn1"); },
      [&] {
        dragNode("key", "lock");
        ASSERT_TRUE(waitFor([&] { return scene->ready(2); }, 6));
        tapNode("fishDummy");
      },
      [&] {
        rubNode("btn2", "bpDummy", 251);
        ASSERT_TRUE(waitFor([&] { return scene->ready(4); }, 3));
        tapNode("btn3");
      },
      [&] {
        dragNode("bp", "bpDummy");
        ASSERT_TRUE(waitFor([&] { return scene->ready(6); }, 10));
        tapNode("btn4");
      },
  };
  const eng::Vec2 away{700, 520};
  eng::InputRouter& input = eng::InputRouter::instance();
  start();
  openUp();
  for (int c = 0; c < 4; ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.tool);
    arm[c]();
    ASSERT_TRUE(waitFor([&] { return scene->ready(k.ready); }, 8));
    advance(0.5);
    drag(eng::touchPointOf(*node(k.touched)), away);
    frames(2);  // on its way home
    input.injectTouchDown(0, eng::touchPointOf(*node(k.touched)));
    frames(1);
    input.injectTouchMove(0, away);
    frames(1);
    advance(0.8);
    EXPECT_TRUE(node(k.tool)->visible());
    EXPECT_NEAR(node(k.tool)->position().x, away.x, 1e-3);
    EXPECT_NEAR(node(k.tool)->position().y, away.y, 1e-3);
    input.injectTouchUp(0, away);
    advance(0.5);
  }
}

TEST_F(ShipTest, HomeAndNextLeaveAtAnyStepWithoutClaimingTheTouch) {
  struct Case {
    const char* button;
    const char* scene;
    int handPointer;
  };
  for (const Case& c : {Case{"homeButton", "MainMenu", 0}, Case{"nextButton", "GamePlayScenceDressUp", 7}}) {
    SCOPED_TRACE(c.button);
    store().setInt(keys::HandPointerPosition, 7);
    start();
    openUp();
    tapNode(c.button);
    EXPECT_TRUE(played("sounds/selection.mp3"));
    EXPECT_EQ(store().getInt(keys::HandPointerPosition), c.handPointer);
    advance(1);
    EXPECT_EQ(screenClass(), c.scene);
  }
}

// Home tapped right after the stethoscope is placed, before its listen has
// started: the listen's looping sound must not start during the fade and
// go on playing over the main menu.
TEST_F(ShipTest, LeavingJustAfterAToolIsPlacedLeavesNoSoundLoopingInTheNextScreen) {
  start();
  openUp();
  tapNode("btn1");
  ASSERT_TRUE(waitFor([&] { return scene->ready(1); }, 8));
  dragNode("key", "lock");
  ASSERT_TRUE(waitFor([&] { return scene->ready(2); }, 6));
  tapNode("fishDummy");
  ASSERT_TRUE(waitFor([&] { return scene->ready(3); }, 4));
  rubNode("btn2", "bpDummy", 251);
  ASSERT_TRUE(waitFor([&] { return scene->ready(4); }, 3));
  tapNode("btn3");
  ASSERT_TRUE(waitFor([&] { return scene->ready(5); }, 4));

  eng::InputRouter& input = eng::InputRouter::instance();
  const eng::Vec2 body = eng::touchPointOf(*node("bpDummy"));
  input.injectTouchDown(0, eng::touchPointOf(*node("bp")));
  frames(1);
  input.injectTouchMove(0, body);
  frames(1);
  input.injectTouchUp(0, body);
  frames(1);
  ASSERT_FALSE(scene->ready(5));  // placed: the listen is under way
  const size_t before = audio().calls().size();
  tapNode("homeButton");
  advance(1.5);
  ASSERT_EQ(screenClass(), "MainMenu");
  const auto& calls = audio().calls();
  for (size_t i = before; i < calls.size(); ++i)
    EXPECT_FALSE(calls[i].kind == eng::AudioCall::Kind::PlayEffect && calls[i].loop) << calls[i].text();
}

TEST_F(ShipTest, TheMoreGamesButtonKeepsTheSceneInertUntilTheMoreAppsScreenCloses) {
  start();
  openUp();
  tapNode("moreGame");
  ASSERT_NE(findChildNamed("GamePlay"), nullptr);
  EXPECT_FALSE(store().getBool(keys::MoreAppClick, true));
  tapNode("btn1");
  EXPECT_FALSE(scene->ready(1));
  EXPECT_TRUE(scene->ready(0));  // untouched
  advance(1);
  tapNode("crossbtn");  // the more-apps screen's close button
  advance(2.1);
  tapNode("btn1");
  EXPECT_FALSE(scene->ready(0));
}

TEST_F(ShipTest, ThePopupsSaveAndCrossActOnATapInTheFrameAndBringTheButtonsBack) {
  for (const char* button : {"frame/save", "frame/cross"}) {
    SCOPED_TRACE(button);
    start();
    openUp();
    // At rest the popup is off screen: a tap where the button will be does
    // not reach it.
    scene->snapshotPopup().timeline()->play("snap", false);
    advance(0.5);
    const eng::Vec2 at = eng::touchPointOf(*node(button));
    scene->snapshotPopup().timeline()->gotoFrameAndPause(0);
    node("homeButton")->setVisible(false);
    node("nextButton")->setVisible(false);
    tap(at);
    EXPECT_FALSE(node("homeButton")->visible());

    // A capture result slides it in (the scene starts none itself).
    scene->onScreenShot(true, writableDir() + "GalleryImageName.png");
    advance(3.6);
    ASSERT_EQ(scene->snapshotPopup().timeline()->currentAnimation(), "snap");
    // A touch that begins on the button is not claimed: no drag follows.
    eng::InputRouter& input = eng::InputRouter::instance();
    input.injectTouchDown(0, at);
    frames(1);
    input.injectTouchMove(0, {at.x + 40, at.y});
    frames(1);
    input.injectTouchUp(0, {at.x + 40, at.y});
    frames(1);
    EXPECT_EQ(scene->snapshotPopup().timeline()->currentAnimation(), "snapOut");
    EXPECT_TRUE(node("homeButton")->visible());
    EXPECT_TRUE(node("nextButton")->visible());
    EXPECT_TRUE(node("cameraButton")->visible());
    EXPECT_EQ(node("cameraButton")->scale(), 0);
    EXPECT_TRUE(node("soundButton")->parent()->visible());
    EXPECT_TRUE(scene->ready(0));  // the scene's own tests did not run
    if (std::string(button) == "frame/cross") {
      // The press feedback: tinted to grey and back while the popup slides out.
      unsigned char darkest = 255;
      for (int f = 0; f < 15; ++f) {
        darkest = std::min(darkest, node("frame/cross")->color().r);
        frames(1);
      }
      EXPECT_LE(darkest, 192);
      EXPECT_EQ(node("frame/cross")->color(), (eng::Color3{255, 255, 255}));
    }
  }
}

}  // namespace
