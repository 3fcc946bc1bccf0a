// The grown-up check before a link leaves the game: off by default, on by
// the stored "parentalGate" or the runner's option; holding both stars for
// 2 s opens the link, and a touch elsewhere, the cancel button, the back
// key or 15 s without passing open nothing and leave the screen as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/config/launch_config.h"
#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/script/node_path.h"
#include "game/app/stored_keys.h"
#include "game/promotion/exit_menu.h"
#include "game/promotion/parental_gate.h"
#include "game/screens/main_menu.h"
#include "tests/game/promotion_fixture.h"

namespace {

using eng::Vec2;

constexpr const char* kBannerLink = "https://example.org/banner-game";
constexpr Vec2 kLeftStar{150, 280};
constexpr Vec2 kRightStar{810, 280};

class ParentalGateTest : public promotiontest::PromotionTest {
 protected:
  void SetUp() override {
    PromotionTest::SetUp();
    ParentalGate::install();
  }
  void TearDown() override {
    eng::launchConfig().parentalGate = false;
    PromotionTest::TearDown();
  }
  void gateOn() { store().setBool(keys::parentalGate, true); }
  bool checkShows() const { return harness::findNode(running(), "parentalGate") != nullptr; }
  // The big banner over a promoted scene, with a downloaded picture and link.
  void bannerUp() {
    store().setBool(keys::downloadBigBanner, true);
    store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "promotion/BigBanner/white.png"));
    store().setString(keys::BiggBannerlinkget0, kBannerLink);
    enterScene();
    advance(0.6);
  }
  // Two fingers on the two stars, held `seconds`, then lifted.
  void holdStars(double seconds, Vec2 left = kLeftStar, Vec2 right = kRightStar) {
    eng::InputRouter& input = eng::InputRouter::instance();
    input.injectTouchDown(0, left);
    input.injectTouchDown(1, right);
    advance(seconds);
    input.injectTouchUp(0, left);
    input.injectTouchUp(1, right);
    frames(2);
  }
  void back() {
    eng::InputRouter::instance().injectKeyPress(eng::KeyCode::Back);
    eng::InputRouter::instance().injectKeyRelease(eng::KeyCode::Back);
    frames(2);
  }
};

TEST_F(ParentalGateTest, OffByDefaultALinkOpensAtOnce) {
  bannerUp();
  tap({480, 320});
  EXPECT_FALSE(checkShows());
  EXPECT_EQ(opened(), std::vector<std::string>{kBannerLink});
}

TEST_F(ParentalGateTest, TheStoredKeyOrTheRunnersOptionPutsTheCheckFirst) {
  for (bool byOption : {false, true}) {
    SCOPED_TRACE(byOption ? "--parental-gate" : "\"parentalGate\" true");
    if (byOption) eng::launchConfig().parentalGate = true;
    else gateOn();
    bannerUp();
    tap({480, 320});
    EXPECT_TRUE(checkShows());
    EXPECT_TRUE(opened().empty());
    holdStars(2.1);
    EXPECT_EQ(opened(), std::vector<std::string>{kBannerLink});
    EXPECT_FALSE(checkShows());
    eng::Engine::instance().reset();
    store().useMemory();
    eng::UrlOpener::shared().clearRecord();
    eng::launchConfig().parentalGate = false;
  }
}

// Every way out of the check but a pass opens nothing and leaves the banner
// up and live, as it was.
TEST_F(ParentalGateTest, FailingCancellingTheBackKeyAndTheTimeoutOpenNothing) {
  struct Case {
    const char* how;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"a tap on the panel", [this] { tap({480, 540}); }},
      {"a tap beside a star", [this] { tap({300, 280}); }},
      {"one star held, a tap elsewhere",
       [this] {
         eng::InputRouter::instance().injectTouchDown(0, kLeftStar);
         frames(1);
         tap({480, 320});
         eng::InputRouter::instance().injectTouchUp(0, kLeftStar);
       }},
      {"both stars held 1.9 s", [this] { holdStars(1.9); }},
      {"the cancel button", [this] { tap({895, 575}); }},
      {"the back key", [this] { back(); }},
      {"15 s without a pass", [this] { advance(15.1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    gateOn();
    bannerUp();
    tap({480, 320});
    ASSERT_TRUE(checkShows());
    const int sounds = selectionSounds();
    c.act();
    advance(0.1);
    if (std::string(c.how) == "both stars held 1.9 s") {
      EXPECT_TRUE(checkShows()) << "let go early: the check waits for a new hold";
      tap({480, 540});
    }
    EXPECT_FALSE(checkShows());
    EXPECT_TRUE(opened().empty());
    // The banner underneath heard none of it and is as it was.
    EXPECT_EQ(selectionSounds(), sounds);
    EXPECT_FALSE(store().getBool(keys::BigBannerCross, false));
    EXPECT_TRUE(node("BigBannerPromotion/white")->visible());
    EXPECT_FALSE(static_cast<exitMenu*>(node("exitMenu"))->showing()) << "the back key reached the exit menu";
    // ...and it is live again: the next touch on its picture asks again.
    tap({480, 320});
    EXPECT_TRUE(checkShows());
    eng::Engine::instance().reset();
    store().useMemory();
  }
}

TEST_F(ParentalGateTest, EveryLinkOutOfTheGameAsksFirst) {
  gateOn();
  // The rate dialog's yes on the main menu.
  run(MainMenu::createScene());
  advance(6);
  tapNode("rateUs");
  advance(0.6);
  tapNode("rateusland/yes");
  EXPECT_TRUE(checkShows());
  holdStars(2.1);
  EXPECT_EQ(opened(), std::vector<std::string>{"market://details?id=com.mossberry.coralcarekids"});
  // The privacy page, which goes to the desktop's browser.
  advance(1);
  tapNode("policy");
  EXPECT_TRUE(checkShows());
  EXPECT_NE(node("nixiePolicy/pageView"), nullptr);
  holdStars(2.1);
  EXPECT_EQ(opened().back(), "https://coralcare.example/privacy-mobile.html");
  eng::Engine::instance().reset();

  // A more-apps tile.
  store().setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < 11; ++i) {
    store().setString(keys::ImagePathmoregameName(i), downloadedPicture("tile" + std::to_string(i) + ".jpg"));
    store().setString(keys::moregamelinkget(i), "https://example.org/tile" + std::to_string(i));
  }
  enterScene();
  closeBigBanner();
  tapNode("PromotedScene/moreAppsButton");
  advance(0.5);
  tapNode("GamePlay/exitAd_2");
  EXPECT_TRUE(checkShows());
  // Two far-apart fingers anywhere but on the stars do not pass.
  tap({480, 320});
  EXPECT_FALSE(checkShows());
  advance(0.1);
  tapNode("GamePlay/exitAd_2");
  holdStars(2.1, kLeftStar + Vec2{60, -60}, kRightStar + Vec2{-60, 60});  // the stars' corners
  EXPECT_EQ(opened().back(), "https://example.org/tile2");
}

}  // namespace
