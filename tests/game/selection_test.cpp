// The activity selection: inert until the big banner is closed, then the
// choreography; where home and each activity button lead; more apps and an
// activity touched at once; and the touch gate an activity's home left
// closed.
#include <gtest/gtest.h>

#include <string>

#include "engine/particles/emitter.h"
#include "engine/scene/stage.h"
#include "game/app/stored_keys.h"
#include "game/screens/selection_scene.h"
#include "tests/game/game_fixture.h"

namespace {

using eng::AudioCall;

class SelectionTest : public gametest::GameTest {
 protected:
  GamePlaySceneSelection* enter() {
    run(GamePlaySceneSelection::createScene());
    screen = dynamic_cast<GamePlaySceneSelection*>(running()->children().front());
    return screen;
  }
  int effects(const std::string& file) {
    int n = 0;
    for (const AudioCall& c : audio().calls()) n += c.kind == AudioCall::Kind::PlayEffect && c.file == file;
    return n;
  }
  // The screen's direct children of a class (its overlays).
  int overlays(const std::string& className) const {
    int n = 0;
    for (eng::Node* c : screen->children()) n += c->className() == className;
    return n;
  }
  // Paths inside the scene file.
  eng::Emitter* trail() const { return dynamic_cast<eng::Emitter*>(node("trail")); }
  static std::string inFile(const std::string& name) { return "Selection/" + name; }

  GamePlaySceneSelection* screen = nullptr;
};

TEST_F(SelectionTest, IgnoresTouchesUntilTheBigBannerIsClosedThenComesAlive) {
  enter();
  EXPECT_EQ(overlays("BigBannerPromotion"), 1);
  EXPECT_EQ(node("exitMenu")->localZOrder(), 30);
  EXPECT_EQ(node("exitMenu")->globalZOrder(), 10);
  EXPECT_EQ(node("home")->position(), (eng::Vec2{900, 50}));
  EXPECT_TRUE(node("soundButton")->visibleInTree());
  EXPECT_TRUE(screen->promotionBusy());

  for (double wait : {1.0, 2.0, 2.0}) {  // through the banner and its first checks
    advance(wait);
    tapNode(inFile("btn1"));
    tapNode("home");
  }
  advance(1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
  EXPECT_EQ(trail()->position(), (eng::Vec2{480, 320}));  // not even the trail answered

  eng::Node* title = node(inFile("title/text"));
  EXPECT_GT(title->worldBoundingBox().minY(), 640);
  closeBigBanner();
  EXPECT_FALSE(screen->promotionBusy());
  advance(0.6);
  EXPECT_EQ(effects("sounds/game-mode-choose.mp3"), 1);
  advance(1);
  EXPECT_EQ(title->worldBoundingBox(), node(inFile("title"))->worldBoundingBox());  // dropped in
  // 4.5 s after the close was seen the mermaid starts talking.
  const float mouth = node("mermaid/mouth")->scaleY();
  advance(3.2);
  EXPECT_NE(node("mermaid/mouth")->scaleY(), mouth);

  tapNode(inFile("btn1"));
  advance(0.6);
  EXPECT_EQ(screenClass(), "GamePlaySceneFreeze");
}

struct Road {
  const char* button;
  const char* leadsTo;
};

void PrintTo(const Road& r, std::ostream* os) { *os << r.button; }

class SelectionRoads : public SelectionTest, public ::testing::WithParamInterface<Road> {};

TEST_P(SelectionRoads, LeadWhereTheButtonSays) {
  enter();
  closeBigBanner();
  const std::string button = GetParam().button;
  const int sounds = effects("sounds/selection.mp3");
  tapNode(button == "home" ? button : inFile(button));
  // The selection sound as the screen leaves, besides the one the big
  // banner, even closed, plays for every touch.
  EXPECT_EQ(effects("sounds/selection.mp3"), sounds + 2);
  advance(0.6);
  EXPECT_EQ(screenClass(), GetParam().leadsTo);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SelectionRoads,
                         ::testing::Values(Road{"home", "MainMenu"}, Road{"btn1", "GamePlaySceneFreeze"},
                                           Road{"btn2", "GamePlaySceneOctupusStuck"},
                                           Road{"btn3", "GamePlaySceneLevel3"},
                                           Road{"btn4", "GamePlayScenceDressUp"}),
                         [](const ::testing::TestParamInfo<Road>& info) { return info.param.button; });

TEST_F(SelectionTest, MoreAppsHoldsTheScreenUntilItIsClosed) {
  enter();
  closeBigBanner();
  tapNode(inFile("moreApps"));
  EXPECT_EQ(overlays("GamePlay"), 1);
  EXPECT_FALSE(store().getBool(keys::MoreAppClick, true));
  EXPECT_TRUE(screen->promotionBusy());
  tapNode(inFile("btn2"));
  advance(1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");

  store().setBool(keys::MoreAppClick, true);  // the more-apps screen closes
  advance(2.0);
  EXPECT_FALSE(screen->promotionBusy());
  tapNode(inFile("btn2"));
  advance(0.6);
  EXPECT_EQ(screenClass(), "GamePlaySceneOctupusStuck");
}

TEST_F(SelectionTest, ATouchOnMoreAppsAndAnActivityOpensMoreAppsAndThenLeaves) {
  enter();
  closeBigBanner();
  node(inFile("moreApps"))->setPosition(node(inFile("btn3"))->position());
  tapNode(inFile("btn3"));
  EXPECT_EQ(overlays("GamePlay"), 1);
  EXPECT_FALSE(store().getBool(keys::MoreAppClick, true));
  advance(0.6);
  EXPECT_EQ(screenClass(), "GamePlaySceneLevel3");
}

TEST_F(SelectionTest, AGateLeftClosedByAnActivityIsOpenAgainAfterEntry) {
  store().setBool(keys::touchState, false);
  enter();
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  tapNode(inFile("btn4"));  // still held by the big banner
  advance(1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
  closeBigBanner();
  tapNode(inFile("btn4"));
  advance(0.6);
  EXPECT_EQ(screenClass(), "GamePlayScenceDressUp");
}

TEST_F(SelectionTest, AClosedGateHoldsEveryTouch) {
  enter();
  closeBigBanner();
  store().setBool(keys::touchState, false);
  tapNode("home");
  advance(1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
  EXPECT_EQ(trail()->position(), (eng::Vec2{480, 320}));  // not even the trail answered
}

}  // namespace
