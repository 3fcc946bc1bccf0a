// The exit menu: the back key opens and closes the popup, "no" closes it,
// "yes" ends the game; the touch gate and "exitVisible" follow.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/script/node_path.h"
#include "engine/scenefile/timeline.h"
#include "game/app/stored_keys.h"
#include "game/promotion/exit_menu.h"
#include "tests/game/promotion_fixture.h"

namespace {

using eng::KeyCode;

class ExitMenu : public promotiontest::PromotionTest {
 protected:
  exitMenu* menu() const { return static_cast<exitMenu*>(node("exitMenu")); }
  void key(KeyCode code) {
    eng::InputRouter::instance().injectKeyPress(code);
    eng::InputRouter::instance().injectKeyRelease(code);
    frames(1);
  }
  bool exitVisible() { return store().getBool(keys::exitVisible, false); }
};

TEST_F(ExitMenu, BuildingItOpensTheTouchGateUnlessOnMain) {
  for (bool onMain : {false, true}) {
    SCOPED_TRACE(onMain ? "on main" : "elsewhere");
    store().setBool(keys::isOnMain, onMain);
    store().setBool(keys::touchState, false);
    enterScene();
    EXPECT_EQ(gateOpen(), !onMain);
    exitMenu* m = menu();
    EXPECT_EQ(m->localZOrder(), 30);
    EXPECT_EQ(m->globalZOrder(), 10);
    EXPECT_FALSE(m->showing());
    EXPECT_FALSE(m->dimmer()->visible());
  }
}

TEST_F(ExitMenu, BackTwiceOpensAndClosesThePopupWithTheGateClosedUntilLater) {
  enterScene();
  closeBigBanner();
  ASSERT_TRUE(gateOpen());
  exitMenu* m = menu();
  key(KeyCode::Back);
  EXPECT_TRUE(m->showing());
  EXPECT_FALSE(gateOpen());
  EXPECT_TRUE(exitVisible());
  EXPECT_TRUE(m->dimmer()->visible());
  EXPECT_EQ(m->timeline()->currentAnimation(), "exitIn");
  advance(1);
  key(KeyCode::Backspace);  // backspace counts as back
  EXPECT_FALSE(m->showing());
  EXPECT_FALSE(exitVisible());  // at once
  EXPECT_FALSE(m->dimmer()->visible());
  EXPECT_EQ(m->timeline()->currentAnimation(), "exitOut");
  advance(1.4);
  EXPECT_FALSE(gateOpen());
  advance(0.1);
  EXPECT_TRUE(gateOpen());
  EXPECT_FALSE(exitVisible());
}

TEST_F(ExitMenu, APopupOpenedAgainSoonAfterClosingKeepsTheGateClosedAndStaysVisible) {
  // A child pressing back over and over: the delayed writes of the last
  // close must not open the gate or clear "exitVisible" under the new popup.
  struct Case {
    const char* how;
    bool byNo;
    double reopenAfter;
  };
  const Case cases[] = {{"back key, within 0.1 s", false, 0.0}, {"back key, within 1.5 s", false, 0.5},
                        {"no, within 0.1 s", true, 0.0}, {"no, within 1.5 s", true, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    enterScene();
    closeBigBanner();
    exitMenu* m = menu();
    key(KeyCode::Back);
    advance(0.5);
    if (c.byNo) tapNode("exitMenu/text/no");
    else key(KeyCode::Back);
    ASSERT_FALSE(m->showing());
    advance(c.reopenAfter);
    key(KeyCode::Back);
    ASSERT_TRUE(m->showing());
    for (int i = 0; i < 10; ++i) {
      advance(0.2);
      EXPECT_FALSE(gateOpen()) << "after " << (i + 1) * 200 << " ms";
      EXPECT_TRUE(exitVisible()) << "after " << (i + 1) * 200 << " ms";
    }
    // Closed again, it keeps its own timing.
    key(KeyCode::Back);
    advance(1.4);
    EXPECT_FALSE(gateOpen());
    advance(0.1);
    EXPECT_TRUE(gateOpen());
    EXPECT_FALSE(exitVisible());
  }
}

TEST_F(ExitMenu, NoClosesThePopupAndExitVisibleTurnsFalseOnlyLater) {
  enterScene();
  closeBigBanner();
  exitMenu* m = menu();
  key(KeyCode::Back);
  advance(0.5);  // "exitIn" is over: the panel is on screen
  tapNode("exitMenu/text/no");
  EXPECT_FALSE(m->showing());
  EXPECT_FALSE(m->dimmer()->visible());
  EXPECT_TRUE(exitVisible());
  EXPECT_FALSE(gateOpen());
  advance(0.1);
  EXPECT_FALSE(exitVisible());
  advance(1.3);
  EXPECT_FALSE(gateOpen());
  advance(0.1);
  EXPECT_TRUE(gateOpen());
  EXPECT_EQ(processExits, 0);
  // The panel is off screen again: touching where "yes" was does nothing.
  advance(1);
  tap({330, 250});
  EXPECT_EQ(processExits, 0);
}

TEST_F(ExitMenu, YesEndsTheGameAtOnceWithoutASound) {
  enterScene();
  closeBigBanner();
  key(KeyCode::Back);
  advance(0.5);
  const std::size_t sounds = audio().calls().size();
  const eng::Vec2 yes = eng::touchPointOf(*node("exitMenu/text/yes"));
  eng::InputRouter::instance().injectTouchDown(0, yes);
  EXPECT_EQ(processExits, 1);
  EXPECT_FALSE(exitVisible());
  frames(1);
  EXPECT_TRUE(eng::Engine::instance().ended());
  // The banner's listener heard the same touch; the menu itself plays nothing.
  int effects = 0;
  for (std::size_t i = sounds; i < audio().calls().size(); ++i)
    effects += audio().calls()[i].kind == eng::AudioCall::Kind::PlayEffect;
  EXPECT_LE(effects, 1);
}

TEST_F(ExitMenu, OtherKeysDoNothing) {
  enterScene();
  closeBigBanner();
  for (KeyCode code : {KeyCode::Enter, KeyCode::Space, KeyCode::Menu, KeyCode::A, KeyCode::F1}) {
    key(code);
    EXPECT_FALSE(menu()->showing()) << eng::keyName(code);
    EXPECT_TRUE(gateOpen()) << eng::keyName(code);
    EXPECT_FALSE(exitVisible()) << eng::keyName(code);
  }
}

TEST_F(ExitMenu, WhileThePopupShowsTheBigBannersPictureOpensNoLink) {
  store().setBool(keys::downloadBigBanner, true);
  store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "promotion/BigBanner/white.png"));
  store().setString(keys::BiggBannerlinkget0, "https://example.org/game1");
  enterScene();
  advance(0.6);
  key(KeyCode::Back);
  tap({480, 120});  // on the banner's picture, below the panel
  EXPECT_TRUE(eng::UrlOpener::shared().opened().empty());
  key(KeyCode::Back);
  advance(0.2);
  tap({480, 120});
  EXPECT_EQ(eng::UrlOpener::shared().opened().size(), 1u);
}

TEST_F(ExitMenu, NoKeyListenerOutlivesTheMenuWhenItsSceneIsReplacedWhileItShows) {
  enterScene();
  closeBigBanner();
  const eng::ListenerId keysId = menu()->keyListener();
  key(KeyCode::Back);
  ASSERT_TRUE(eng::InputRouter::instance().isRegistered(keysId));
  // Replaced without removing the listeners first: the old menu goes with
  // its scene, and its key listener with it.
  eng::Engine::instance().replaceStage(eng::Stage::create(), 0.5f);
  advance(1);
  EXPECT_FALSE(eng::InputRouter::instance().isRegistered(keysId));
  key(KeyCode::Back);  // reaches nothing freed (the sanitizer build checks)
  EXPECT_EQ(processExits, 0);
}

// Without the test's hook "yes" ends the process itself, with status 0.
class ExitMenuDeathTest : public ExitMenu {};

TEST_F(ExitMenuDeathTest, YesEndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enterScene();
  closeBigBanner();
  EXPECT_EXIT(
      {
        exitMenu::setProcessExit(nullptr);
        key(KeyCode::Back);
        advance(0.5);
        tapNode("exitMenu/text/yes");
        std::_Exit(3);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
