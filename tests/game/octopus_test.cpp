// The octopus rescue, played headless through injected touches: the whole
// script of 20 steps to the level-up menu, and the cases where a child's
// timing or hesitation matters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/node_path.h"
#include "engine/ui/button_menu.h"
#include "engine/ui/picture_button.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "game/screens/selection_scene.h"
#include "tests/game/game_fixture.h"

namespace {

using eng::Vec2;

class Octopus : public gametest::GameTest {
 public:
  // The scene, entered, the big banner still up.
  void enter() {
    run(GamePlaySceneOctupusStuck::createScene());
    frames(1);
    for (eng::Node* c : running()->children())
      if (auto* s = dynamic_cast<GamePlaySceneOctupusStuck*>(c)) scene = s;
    ASSERT_NE(scene, nullptr);
  }
  // Entered, the banner closed, and step 0 armed.
  void start() {
    enter();
    openScene();
  }
  // The way a child comes: the selection screen, its banner closed, its
  // second activity button.
  void enterFromSelection() {
    run(GamePlaySceneSelection::createScene());
    frames(1);
    closeBigBanner();
    advance(6.5);
    tapNode("Selection/btn2");
    advance(0.6);
    ASSERT_EQ(screenClass(), "GamePlaySceneOctupusStuck");
    for (eng::Node* c : running()->children())
      if (auto* s = dynamic_cast<GamePlaySceneOctupusStuck*>(c)) scene = s;
    ASSERT_NE(scene, nullptr);
  }
  void openScene() {
    closeBigBanner();
    advance(6 + 2.3 + 0.1);
  }

  Vec2 at(const std::string& path) const { return eng::touchPointOf(*node(path)); }
  void down(Vec2 p) {
    eng::InputRouter::instance().injectTouchDown(0, p);
    frames(1);
  }
  void move(Vec2 p) {
    eng::InputRouter::instance().injectTouchMove(0, p);
    frames(1);
  }
  void up(Vec2 p) {
    eng::InputRouter::instance().injectTouchUp(0, p);
    frames(1);
  }
  // Finger down on `from`, onto `target`, then `moves` small moves inside
  // its box, finger up.
  void rub(const std::string& from, const std::string& target, int moves) {
    down(at(from));
    const Vec2 c = at(target);
    move(c);
    for (int i = 0; i < moves; ++i) move({c.x + (i % 2 ? 8.f : -8.f), c.y});
    up(c);
  }
  bool pulsing(const std::string& path) const { return node(path)->runningActionCount() > 0; }
  static bool looping(eng::Timeline* t, const std::string& name) {
    return t->playing() && t->looping() && t->currentAnimation() == name;
  }
  bool mainLoops(const std::string& name) const { return looping(scene->mainTimeline(), name); }
  bool panelLoops(const std::string& name) const { return looping(scene->panelTimeline(), name); }
  float fill() const { return node("bar/inner")->scaleX(); }
  int opacity(const std::string& path) const { return node(path)->opacity(); }
  bool visible(const std::string& path) const { return node(path)->visible(); }
  bool handShown() const { return node("handHint")->visible(); }

  // The child's part of each step, with the time its sequence takes to arm
  // the next one and what shows that the step is armed.
  enum class Kind { Tap, Drag, Rub };
  struct Step {
    int step;
    Kind kind;
    const char* from;
    const char* to;
    double settle;
    bool (*armed)(const Octopus&);
  };
  static const std::vector<Step>& script() {
    static const std::vector<Step> rows = {
        {0, Kind::Drag, "grid/btn1", "one", 6, [](const Octopus& o) { return o.mainLoops("btn1"); }},
        {1, Kind::Tap, "grid/btn2", "", 2.5, [](const Octopus& o) { return o.pulsing("grid/btn2"); }},
        {2, Kind::Tap, "sringe", "", 6, [](const Octopus& o) { return o.mainLoops("sringeBlink"); }},
        {3, Kind::Tap, "grid/btn3", "", 2.5, [](const Octopus& o) { return o.mainLoops("btn3"); }},
        {4, Kind::Drag, "syrup", "sponLiq1", 5, [](const Octopus& o) { return o.mainLoops("syrupBlink"); }},
        {5, Kind::Drag, "spoon", "spoonDummy", 7, [](const Octopus& o) { return o.mainLoops("spoonBlink"); }},
        {6, Kind::Rub, "grid/btn4", "dummyBandage", 7, [](const Octopus& o) { return o.mainLoops("btn4"); }},
        {7, Kind::Drag, "Level2/grid/btn1", "dummyBandage", 4,
         [](const Octopus& o) { return o.pulsing("Level2/grid/btn1"); }},
        {8, Kind::Tap, "Level2/grid/btn2", "", 2.5, [](const Octopus& o) { return o.pulsing("Level2/grid/btn2"); }},
        {9, Kind::Drag, "b1", "binBack", 1.7, [](const Octopus& o) { return o.pulsing("b1"); }},
        {9, Kind::Drag, "b2", "binBack", 1.7, [](const Octopus& o) { return o.pulsing("b2"); }},
        {9, Kind::Drag, "b3", "binBack", 1.7, [](const Octopus& o) { return o.pulsing("b3"); }},
        {9, Kind::Drag, "b4", "binBack", 1.7, [](const Octopus& o) { return o.pulsing("b4"); }},
        {9, Kind::Drag, "b5", "binBack", 3.5, [](const Octopus& o) { return o.pulsing("b5"); }},
        {10, Kind::Tap, "Level2/grid/btn3", "", 2.5, [](const Octopus& o) { return o.pulsing("Level2/grid/btn3"); }},
        {11, Kind::Drag, "plant1", "dum1", 4, [](const Octopus& o) { return o.pulsing("plant1"); }},
        {12, Kind::Drag, "plant2", "dum2", 4, [](const Octopus& o) { return o.pulsing("plant2"); }},
        {13, Kind::Tap, "tickBtn", "", 2.5,
         [](const Octopus& o) { return o.visible("tickBtn") && o.pulsing("tickBtn"); }},
        {14, Kind::Tap, "Level2/grid/btn4", "", 2.5, [](const Octopus& o) { return o.pulsing("Level2/grid/btn4"); }},
        {15, Kind::Drag, "tool1", "toolDummy", 2.5, [](const Octopus& o) { return o.panelLoops("hand1"); }},
        {16, Kind::Drag, "tool2", "toolDummy", 2.5, [](const Octopus& o) { return o.panelLoops("hand2"); }},
        {17, Kind::Drag, "tool3", "toolDummy", 4, [](const Octopus& o) { return o.panelLoops("hand3"); }},
        {18, Kind::Drag, "rench", "toolDummy", 10, [](const Octopus& o) { return o.panelLoops("toolBlink"); }},
        {19, Kind::Tap, "tickBtn", "", 4,
         [](const Octopus& o) { return o.visible("tickBtn") && o.pulsing("tickBtn"); }},
    };
    return rows;
  }
  void perform(const Step& s) {
    switch (s.kind) {
      case Kind::Tap: tapNode(s.from); break;
      case Kind::Drag: drag(at(s.from), at(s.to)); break;
      case Kind::Rub: rub(s.from, s.to, 260); break;
    }
    advance(s.settle);
  }
  // Plays the script up to (not including) the first row of step `step`.
  void playUntil(int step) {
    for (const Step& s : script()) {
      if (s.step >= step) return;
      perform(s);
    }
  }

  GamePlaySceneOctupusStuck* scene = nullptr;
};

TEST_F(Octopus, AllTwentyStepsPlayedByTouchFromTheSelectionScreenReachTheLevelUpMenuForLevelTwo) {
  enterFromSelection();
  openScene();
  EXPECT_FALSE(visible("rashes")) << "the rash shows only once the net is cut";
  int litter = 0;
  for (const Step& s : script()) {
    SCOPED_TRACE("step " + std::to_string(s.step) + " " + s.from);
    ASSERT_TRUE(s.armed(*this)) << "not armed";
    if (s.step == 4) {
      // The syrup follows the finger on its way to the spoon.
      const Vec2 from = at("syrup"), half = (from + at("sponLiq1")) * 0.5f;
      down(from);
      move(half);
      EXPECT_NEAR(node("syrup")->position().x, half.x, 1e-3);
      EXPECT_NEAR(node("syrup")->position().y, half.y, 1e-3);
      up(half);
      advance(0.5);
    }
    if (s.step == 6) {
      // Half a rub: the bar shows half full and the rash half faded.
      rub(s.from, s.to, 124);
      EXPECT_TRUE(visible("bar"));
      EXPECT_NEAR(fill(), 0.5f, 1e-5);
      EXPECT_EQ(opacity("rashes"), 130);
      advance(0.5);
    }
    perform(s);
    switch (s.step) {
      case 0:
        EXPECT_TRUE(visible("rashes"));
        EXPECT_EQ(opacity("one"), 0) << "the net is cut away";
        EXPECT_FALSE(visible("scessor"));
        EXPECT_TRUE(visible("grid/btn1/item"));
        break;
      case 6:
        EXPECT_EQ(opacity("rashes"), 0);
        EXPECT_FALSE(visible("bar"));
        EXPECT_EQ(fill(), 0);
        EXPECT_FALSE(visible("bandage"));
        EXPECT_TRUE(visible("grid/btn4/item"));
        break;
      case 7: EXPECT_TRUE(looping(scene->octopusTimeline(), "happy")); break;
      case 9:
        ++litter;
        EXPECT_EQ(scene->binnedCount(), litter);
        EXPECT_EQ(static_cast<eng::Picture*>(node("itemDrop"))->file(), "Level2/" + std::to_string(litter) + ".png");
        break;
      case 12: EXPECT_TRUE(visible("tickBtn")) << "the tick serves after the planting"; break;
      case 13: EXPECT_FALSE(visible("tickBtn")); break;
      case 18:
        EXPECT_TRUE(visible("door1"));
        EXPECT_FALSE(visible("door"));
        EXPECT_TRUE(visible("tickBtn")) << "and again after the door";
        break;
      case 19: EXPECT_FALSE(visible("tickBtn")); break;
      default: break;
    }
  }
  auto* menu = dynamic_cast<LevelUp*>(node("levelUp"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->activity(), 2);
  EXPECT_EQ(node("homeButton")->scale(), 0);
  EXPECT_EQ(node("nextButton")->scale(), 0);
  EXPECT_FALSE(node("soundButton")->visibleInTree());
  bool stars = false;
  for (const std::string& l : audio().lines()) stars |= l.rfind("playEffect sounds/star-particles-2.mp3 ", 0) == 0;
  EXPECT_TRUE(stars);

  // Replay: a new visit starts at step 0 with everything as authored.
  advance(1.5);
  tapNode("replay");
  advance(1.1);
  ASSERT_EQ(screenClass(), "GamePlaySceneOctupusStuck");
  scene = nullptr;
  for (eng::Node* c : running()->children())
    if (auto* s = dynamic_cast<GamePlaySceneOctupusStuck*>(c)) scene = s;
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->binnedCount(), 0);
  EXPECT_FALSE(visible("rashes"));
  EXPECT_TRUE(visible("door"));
  EXPECT_FALSE(visible("door1"));
  EXPECT_EQ(node("b1")->scale(), 1);
  openScene();
  EXPECT_TRUE(mainLoops("btn1"));
}

TEST_F(Octopus, StepZeroIsArmedOnlySixPlusTwoPointThreeSecondsAfterTheBannersCheck) {
  enter();
  advance(30.5);  // the banner is checked every 2 s from the entry: at 30, 32, ...
  tapNode("grid/btn1");
  EXPECT_FALSE(visible("scessor")) << "nothing answers while the banner is up";
  EXPECT_EQ(scene->mainTimeline()->currentAnimation(), "");
  store().setBool(keys::BigBannerCross, true);
  advance(1.4 + 5.9);  // seen at 32; 6 s later, at 38, the tray comes in
  EXPECT_EQ(scene->mainTimeline()->currentAnimation(), "");
  advance(0.2);
  EXPECT_EQ(scene->mainTimeline()->currentAnimation(), "gridIn");
  advance(2.1);  // 40.2
  EXPECT_FALSE(mainLoops("btn1"));
  advance(0.2);
  EXPECT_TRUE(mainLoops("btn1"));
  tapNode("grid/btn1");
  EXPECT_TRUE(visible("scessor"));
}

TEST_F(Octopus, TheHandHintShowsAtPickUpAndHidesOnTheFirstMoveAndOnRelease) {
  start();
  const Vec2 p = at("grid/btn1");
  down(p);
  EXPECT_TRUE(handShown());
  advance(0.4);  // holding still: the hint bobs at its place
  EXPECT_EQ(node("handHint")->position().x, 660);
  EXPECT_NEAR(node("handHint")->position().y, 257.5, 2.6);
  move({p.x - 40, p.y});
  EXPECT_FALSE(handShown());
  EXPECT_NEAR(node("scessor")->position().x, p.x - 40, 1e-3) << "the scissors follow the finger";
  EXPECT_NEAR(node("scessor")->position().y, p.y, 1e-3);
  up({p.x - 40, p.y});
  advance(0.5);
  EXPECT_EQ(node("scessor")->position(), (Vec2{922.93f, 443.84f})) << "sent back to the tray";
  EXPECT_FALSE(visible("scessor"));
  EXPECT_TRUE(mainLoops("btn1")) << "and the step stays armed";
  down(p);
  EXPECT_TRUE(handShown());
  up(p);
  EXPECT_FALSE(handShown()) << "hidden on release without a move";
}

TEST_F(Octopus, ReleasingTheBandageEarlyKeepsTheBarAndTheNextRubGoesOn) {
  start();
  playUntil(6);
  rub("grid/btn4", "dummyBandage", 99);  // 100 overlapping moves
  EXPECT_FLOAT_EQ(fill(), 0.4f);
  EXPECT_TRUE(visible("bar"));
  EXPECT_EQ(opacity("rashes"), 155);
  advance(1);
  EXPECT_FALSE(visible("bandage"));
  EXPECT_TRUE(mainLoops("btn4"));
  // A rub beside the target does nothing.
  down(at("grid/btn4"));
  move({300, 500});
  move({310, 500});
  up({310, 500});
  EXPECT_FLOAT_EQ(fill(), 0.4f);
  advance(1);
  rub("grid/btn4", "dummyBandage", 149);  // 150 more fill the bar
  EXPECT_NEAR(fill(), 1.0f, 1e-5);
  EXPECT_EQ(opacity("rashes"), 5);
  advance(1);
  rub("grid/btn4", "dummyBandage", 0);  // the move after the full bar heals
  EXPECT_EQ(opacity("rashes"), 0);
  EXPECT_FALSE(visible("bar"));
  advance(7);
  EXPECT_TRUE(pulsing("Level2/grid/btn1"));
}

TEST_F(Octopus, AToolTouchedWhileItsStepRunsDoesNothing) {
  start();
  playUntil(4);
  drag(at("syrup"), at("sponLiq1"));
  advance(1);  // "syrup" is pouring
  const Vec2 pouring = node("syrup")->position();
  const Vec2 p = at("syrup");
  down(p);
  move({p.x - 100, p.y - 50});
  EXPECT_EQ(node("syrup")->position(), pouring) << "the syrup stays where the pouring holds it";
  up({p.x - 100, p.y - 50});
  advance(0.5);
  EXPECT_EQ(scene->mainTimeline()->currentAnimation(), "syrup");
  EXPECT_EQ(node("syrup")->position(), pouring) << "and is not sent back to its place";
  // The syringe of step 2 is no longer armed either.
  tapNode("sringe");
  EXPECT_EQ(scene->mainTimeline()->currentAnimation(), "syrup");
}

TEST_F(Octopus, EachPlantPickUpStartsAShadowPulseAndOnlyTheDropStopsThem) {
  start();
  playUntil(11);
  EXPECT_EQ(node("shadow1")->runningActionCount(), 0u);
  for (int pickUps = 1; pickUps <= 2; ++pickUps) {
    const Vec2 p = at("plant1");
    down(p);
    move({p.x + 5, p.y + 5});
    up({p.x + 5, p.y + 5});
    EXPECT_EQ(node("shadow1")->runningActionCount(), std::size_t(pickUps));
    advance(1);
  }
  drag(at("plant1"), at("dum1"));
  EXPECT_EQ(node("shadow1")->runningActionCount(), 0u);
  advance(4);
  EXPECT_TRUE(pulsing("plant2"));
}

TEST_F(Octopus, TheFifthCountedLitterDropScalesTheItemsAwayAndNoneComesBack) {
  start();
  playUntil(9);
  // b3 first: b4 is re-enabled (it was already). Then b2: b3, binned, is
  // pickable again and counts once more.
  drag(at("b3"), at("binBack"));
  EXPECT_FALSE(eng::Settings::instance().getBool(keys::touchState, true)) << "the gate closes for the drop";
  down(at("b1"));
  EXPECT_FALSE(handShown()) << "no pick-up while the gate is closed";
  up(at("b1"));
  advance(1.7);
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  drag(at("b2"), at("binBack"));
  advance(1.7);
  const Vec2 b3 = at("b3");
  EXPECT_FALSE(visible("b3"));
  down(b3);
  EXPECT_TRUE(visible("b3")) << "an item binned before comes back when touched";
  up(b3);
  advance(0.5);
  drag(at("b3"), at("binBack"));
  advance(1.7);
  EXPECT_EQ(scene->binnedCount(), 3);
  drag(at("b1"), at("binBack"));
  advance(1.7);
  drag(at("b4"), at("binBack"));
  EXPECT_EQ(scene->binnedCount(), 5);
  advance(3.5);
  for (const char* b : {"b1", "b2", "b3", "b4", "b5"}) {
    EXPECT_EQ(node(b)->scale(), 0) << b;
  }
  EXPECT_TRUE(visible("b5")) << "scaled away, not hidden";
  advance(2);
  EXPECT_EQ(node("b5")->scale(), 0) << "b5, never binned, stopped pulsing and stays away";
  EXPECT_TRUE(pulsing("Level2/grid/btn3"));
  // b5 was never binned, yet it cannot be picked up any more.
  node("b5")->setScale(1);
  const Vec2 b5 = at("b5");
  down(b5);
  move({b5.x + 30, b5.y});
  up({b5.x + 30, b5.y});
  EXPECT_NE(node("b5")->position(), (Vec2{b5.x + 30, b5.y}));
  EXPECT_EQ(scene->binnedCount(), 5);
}

// An item still pickable after the fifth counted drop (b5 here, never
// binned) may be binned before the items are scaled away: that sixth drop
// does not run the step's ending again.
TEST_F(Octopus, ADropAfterTheFifthCountedOneDoesNotRunTheEndingAgain) {
  start();
  playUntil(9);
  for (const char* b : {"b3", "b2", "b3", "b1", "b4"}) {
    drag(at(b), at("binBack"));
    advance(1.6);
  }
  ASSERT_EQ(scene->binnedCount(), 5);
  audio().clear();
  drag(at("b5"), at("binBack"));
  advance(5);
  int completions = 0;
  for (const eng::AudioCall& c : audio().calls())
    completions += c.kind == eng::AudioCall::Kind::PlayEffect && c.file == "sounds/completion.mp3";
  EXPECT_EQ(completions, 0) << "the ending ran again";
  tapNode("Level2/grid/btn3");
  advance(2.5);
  EXPECT_TRUE(pulsing("plant1"));
  audio().clear();
  advance(5);
  EXPECT_TRUE(audio().calls().empty()) << audio().calls().front().text();
  EXPECT_FALSE(pulsing("Level2/grid/btn3")) << "tray button 3 is armed again";
}

TEST_F(Octopus, NextGoesToTheShipRepairAndMoreGamesOpensTheMoreAppsScreen) {
  start();
  tapNode("moreGame");
  EXPECT_NE(harness::findNode(running(), "GamePlay"), nullptr);
  EXPECT_TRUE(scene->promotionBusy());
  tapNode("grid/btn1");
  EXPECT_FALSE(visible("scessor")) << "inert while the more-apps screen is up";
  store().setBool(keys::MoreAppClick, true);
  advance(2.1);
  EXPECT_FALSE(scene->promotionBusy());
  tapNode("nextButton");
  advance(1.1);
  EXPECT_EQ(screenClass(), "GamePlaySceneLevel3");
}

// A tool let go short of its target and picked up again while it is still
// on its way home: the trip's end must not hide it, show its tray icon,
// start its button's pulse or its hint animation under the finger, and the
// step goes on as usual.
TEST_F(Octopus, AToolPickedUpAgainOnItsWayHomeStaysInTheHand) {
  struct Case {
    int step;
    const char* pick;  // what the finger touches to pick the tool up
    const char* tool;
    const char* item;  // the tray icon that stands for it, if any
  };
  for (const Case& c : {Case{0, "grid/btn1", "scessor", "grid/btn1/item"},
                        Case{4, "syrup", "syrup", nullptr},
                        Case{6, "grid/btn4", "bandage", "grid/btn4/item"},
                        Case{7, "Level2/grid/btn1", "bandageAply", "Level2/grid/btn1/item"},
                        Case{15, "tool1", "tool1", nullptr}}) {
    SCOPED_TRACE(c.tool);
    start();
    playUntil(c.step);
    const Vec2 p = at(c.pick);
    down(p);
    move({p.x - 30, p.y});
    up({p.x - 30, p.y});
    advance(0.2);  // home, in the pause before its trip ends
    down(p);
    advance(0.4);
    const Vec2 finger{p.x - 60, p.y - 20};
    move(finger);
    advance(0.2);
    EXPECT_TRUE(visible(c.tool));
    if (c.item) {
      EXPECT_FALSE(visible(c.item));
    }
    EXPECT_NEAR(node(c.tool)->position().x, finger.x, 1e-3) << "still under the finger";
    EXPECT_NEAR(node(c.tool)->position().y, finger.y, 1e-3);
    EXPECT_EQ(node(c.pick)->runningActionCount(), 0u);
    if (c.step == 7) {
      move(at("dummyBandage"));
      up(at("dummyBandage"));
      advance(4);
      EXPECT_TRUE(visible("bandageAply")) << "the dressing stays on the rash";
      EXPECT_EQ(node("Level2/grid/btn1")->runningActionCount(), 0u) << "the used button no longer pulses";
      EXPECT_TRUE(pulsing("Level2/grid/btn2"));
    } else {
      up(finger);
      advance(1);
    }
  }
}

// A piece of litter let go off the bin glides home in 0.2 s, and the scene
// starts its pulse 0.2 s after the release. Picked up again before then, at
// any moment, it stays under the finger and nothing moves or pulses it; let
// go again, it pulses from 0.2 s after that release, once.
TEST_F(Octopus, LitterPickedUpAgainBeforeItsPulseStaysStillInTheHand) {
  start();
  playUntil(9);
  expectLitterStillInTheHand(scene, *scene, {"b1", "b2", "b4", "b5"});
}

// Home or next tapped right after a tool is dropped, before its step has
// started its looping sound: the sound must not start during the fade and
// play on over the next screen.
TEST_F(Octopus, LeavingJustAfterADropLeavesNoSoundLoopingInTheNextScreen) {
  struct Case {
    int step;
    const char* tool;
    const char* target;
    const char* button;
    const char* next;
  };
  for (const Case& c : {Case{0, "grid/btn1", "one", "nextButton", "GamePlaySceneLevel3"},
                        Case{4, "syrup", "sponLiq1", "homeButton", "GamePlaySceneSelection"},
                        Case{5, "spoon", "spoonDummy", "nextButton", "GamePlaySceneLevel3"}}) {
    SCOPED_TRACE(c.tool);
    start();
    playUntil(c.step);
    const Vec2 target = at(c.target);
    down(at(c.tool));
    move(target);
    up(target);
    const std::size_t before = audio().calls().size();
    tapNode(c.button);
    advance(1.5);
    ASSERT_EQ(screenClass(), c.next);
    const auto& calls = audio().calls();
    for (std::size_t i = before; i < calls.size(); ++i)
      EXPECT_FALSE(calls[i].kind == eng::AudioCall::Kind::PlayEffect && calls[i].loop) << calls[i].text();
  }
}

TEST_F(Octopus, HomeClosesTheGateAndGoesBackToTheSelectionScreen) {
  start();
  eng::InputRouter::instance().injectTouchDown(0, at("homeButton"));
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  EXPECT_EQ(store().getInt(keys::HandPointerPosition, 0), 1);
  advance(1.1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
  EXPECT_TRUE(store().getBool(keys::touchState, false)) << "the selection screen opens it again";
}

}  // namespace
