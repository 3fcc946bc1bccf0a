// While the exit popup shows it alone hears touches: the overlays above it
// and the screens under it do nothing, it draws over every overlay, and
// "exitVisible" is false again once no popup exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/draw_order.h"
#include "engine/script/node_path.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "game/promotion/exit_menu.h"
#include "game/screens/main_menu.h"
#include "game/screens/selection_scene.h"
#include "tests/game/promotion_fixture.h"

namespace {

using eng::KeyCode;
using eng::Vec2;
using promotiontest::PromotedScene;

class ExitPopupAlone : public promotiontest::PromotionTest {
 protected:
  void back() {
    eng::InputRouter::instance().injectKeyPress(KeyCode::Back);
    eng::InputRouter::instance().injectKeyRelease(KeyCode::Back);
    frames(1);
  }
  // Back key, then the popup's "exitIn" has brought the panel on screen.
  void showPopup() {
    back();
    advance(0.5);
    ASSERT_TRUE(store().getBool(keys::exitVisible, false));
  }
  void downloadedBanner() {
    store().setBool(keys::downloadBigBanner, true);
    store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "promotion/BigBanner/white.png"));
    store().setString(keys::BiggBannerlinkget0, "https://example.org/banner-game");
  }
  void downloadedTiles() {
    store().setBool(keys::downloadmoreapps, true);
    for (int i = 0; i < 11; ++i) {
      store().setString(keys::ImagePathmoregameName(i), downloadedPicture("tile" + std::to_string(i) + ".jpg"));
      store().setString(keys::moregamelinkget(i), "https://example.org/tile" + std::to_string(i));
    }
  }
  // A promoted scene, banner closed, with its more-apps screen open.
  void moreAppsUp() {
    downloadedTiles();
    enterScene();
    closeBigBanner();
    tapNode("PromotedScene/moreAppsButton");
    advance(0.5);
    ASSERT_NE(node("GamePlay"), nullptr);
  }
  // A finished activity's level-up menu over a promoted scene, its buttons live.
  void levelUpLive(int activity) {
    PromotedScene* scene = enterScene();
    closeBigBanner();
    LevelUp* menu = LevelUp::createLevelUp(nullptr, scene, activity);
    scene->addChild(menu, 20);
    menu->showLevel();
    advance(1.6);
  }
  // True when `above` is drawn after `below` in the running stage.
  bool drawnAbove(const std::string& above, const std::string& below) const {
    const std::vector<eng::Node*> order = eng::nodesInDrawingOrder(running());
    const auto a = std::find(order.begin(), order.end(), node(above));
    const auto b = std::find(order.begin(), order.end(), node(below));
    return a != order.end() && b != order.end() && a > b;
  }
  // The points of a node's box, 3 x 3, inset 2 px from its edges.
  static std::vector<Vec2> pointsOf(const eng::Node& n) {
    const eng::Rect box = n.worldBoundingBox();
    std::vector<Vec2> out;
    for (float fx : {0.0f, 0.5f, 1.0f})
      for (float fy : {0.0f, 0.5f, 1.0f})
        out.push_back({box.origin.x + 2 + fx * (box.size.width - 4), box.origin.y + 2 + fy * (box.size.height - 4)});
    return out;
  }
};

TEST_F(ExitPopupAlone, BackKeyWithTheBannerUpThenTouchesOnTheBannerLeaveTheGameGoingOn) {
  downloadedBanner();
  enterScene();
  advance(0.6);  // the banner is in
  showPopup();
  // The child sees the question over the banner, not a banner with a live
  // "yes" hidden under its picture.
  EXPECT_TRUE(drawnAbove("exitMenu/text/yes", "BigBannerPromotion/white"));
  EXPECT_TRUE(drawnAbove("exitMenu/black", "BigBannerPromotion/cross"));
  const int sounds = selectionSounds();
  for (Vec2 p : {Vec2{480, 120}, Vec2{150, 500}, Vec2{820, 100}, eng::touchPointOf(*node("BigBannerPromotion/cross"))})
    tap(p);
  advance(1);
  EXPECT_EQ(processExits, 0);
  EXPECT_TRUE(opened().empty());
  EXPECT_FALSE(store().getBool(keys::BigBannerCross, false)) << "the banner closed under the popup";
  EXPECT_FALSE(gateOpen());
  EXPECT_EQ(selectionSounds(), sounds);
  // Closed, the popup goes back under the overlays and the banner works.
  back();
  EXPECT_TRUE(drawnAbove("BigBannerPromotion/white", "exitMenu/text/yes"));
  tap({480, 120});
  EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/banner-game"});
}

TEST_F(ExitPopupAlone, BackKeyOnTheMoreAppsScreenThenATapOnEveryTileLeavesTheGameGoingOn) {
  moreAppsUp();
  showPopup();
  EXPECT_TRUE(drawnAbove("exitMenu/text/no", "GamePlay/exitAd_5"));
  for (int i = 0; i < 11; ++i) tap(eng::touchPointOf(*node("GamePlay/exitAd_" + std::to_string(i))));
  tapNode("GamePlay/nextbtn");
  tapNode("GamePlay/crossbtn");
  advance(1);
  EXPECT_EQ(processExits, 0);
  EXPECT_TRUE(opened().empty());
  EXPECT_FALSE(store().getBool(keys::MoreAppClick, false)) << "the more-apps screen closed under the popup";
}

// "no" lies over the main menu's play button and the more-apps screen's
// tile 5: wherever it is touched, only the popup closes.
TEST_F(ExitPopupAlone, NoAnywhereOnItsBoxClosesThePopupAndStartsNothingUnderIt) {
  struct Case {
    const char* where;
    bool mainMenu;
  };
  for (const Case& c : {Case{"over the main menu", true}, Case{"over the more-apps screen", false}}) {
    SCOPED_TRACE(c.where);
    for (int i = 0; i < 9; ++i) {
      store().useMemory();
      eng::UrlOpener::shared().clearRecord();
      if (c.mainMenu) {
        run(MainMenu::createScene());
        advance(6);  // the buttons are in
      } else {
        moreAppsUp();
      }
      showPopup();
      const Vec2 p = pointsOf(*node("exitMenu/text/no"))[static_cast<std::size_t>(i)];
      SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
      exitMenu* menu = static_cast<exitMenu*>(node("exitMenu"));
      eng::Stage* stage = running();
      tap(p);
      EXPECT_FALSE(menu->showing());
      advance(1.0);
      EXPECT_EQ(running(), stage) << "the screen under the popup switched";
      EXPECT_TRUE(opened().empty());
      EXPECT_EQ(processExits, 0);
      eng::Engine::instance().reset();
    }
  }
}

TEST_F(ExitPopupAlone, YesOverAnyScreenOrOverlayStillEndsTheGame) {
  const std::vector<std::string> overlays = {"main menu", "big banner", "more-apps screen"};
  for (const std::string& over : overlays) {
    SCOPED_TRACE(over);
    processExits = 0;
    if (over == "main menu") run(MainMenu::createScene());
    if (over == "big banner") enterScene();
    if (over == "more-apps screen") moreAppsUp();
    advance(0.6);
    showPopup();
    tapNode("exitMenu/text/yes");
    EXPECT_EQ(processExits, 1);
    EXPECT_FALSE(store().getBool(keys::exitVisible, true));
    eng::Engine::instance().reset();
  }
}

TEST_F(ExitPopupAlone, TheLevelUpMenuIgnoresTouchesUnderThePopup) {
  levelUpLive(2);
  showPopup();
  EXPECT_TRUE(drawnAbove("exitMenu/text/yes", "levelUpMenu"));
  eng::Stage* stage = running();
  for (const char* button : {"levelUpMenu/home", "levelUpMenu/replay", "levelUpMenu/next_btn"}) tapNode(button);
  advance(1);
  EXPECT_EQ(running(), stage);
  EXPECT_FALSE(store().has(keys::HandPointerPosition));
}

// The privacy page lies over the game, as a device's page view does: the
// popup's buttons under it hear nothing there, and the back key closes it.
TEST_F(ExitPopupAlone, UnderThePrivacyPageThePopupsButtonsHearNothing) {
  run(MainMenu::createScene());
  advance(6);
  tapNode("policy");
  showPopup();
  EXPECT_TRUE(drawnAbove("nixiePolicy/pageView", "exitMenu/text/yes"));
  tapNode("exitMenu/text/yes");
  tapNode("exitMenu/text/no");
  EXPECT_EQ(processExits, 0);
  EXPECT_TRUE(static_cast<exitMenu*>(node("exitMenu"))->showing());
  back();
  EXPECT_FALSE(static_cast<exitMenu*>(node("exitMenu"))->showing());
}

// A screen that goes while its popup shows takes the popup with it: the
// next screen's big banner must still open its link.
TEST_F(ExitPopupAlone, LeavingTheMainOrLevelUpMenuWhileThePopupShowsLeavesExitVisibleFalse) {
  for (const char* from : {"main menu", "level-up menu"}) {
    SCOPED_TRACE(from);
    downloadedBanner();
    if (std::string(from) == "main menu") {
      run(MainMenu::createScene());
    } else {
      levelUpLive(1);
    }
    showPopup();
    eng::Engine::instance().replaceStage(GamePlaySceneSelection::createScene(), 0.5f);
    advance(1.5);  // the fade is over, the old screen and its popup are gone
    EXPECT_FALSE(store().getBool(keys::exitVisible, false));
    tapNode("BigBannerPromotion/white");
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/banner-game"});
    eng::Engine::instance().reset();
    store().useMemory();
    eng::UrlOpener::shared().clearRecord();
  }
}

}  // namespace
