// The interstitial loading overlay and the ad bridge without a host.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/scene/picture.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/stage.h"
#include "game/ads/load_ad.h"
#include "game/ads/root.h"
#include "game/app/stored_keys.h"
#include "tests/game/game_fixture.h"

namespace {

// These tests put the interstitial loading overlay on a bare screen, move the clock with advance()
// and judge the result by the picture, its progress bar, the stored keys and the trace. start()
// asks for the overlay, so a test that needs other stored settings writes them before calling it.
// background() and bar() search the scene afresh on each call and so follow the overlay as it
// comes and goes. With no host attached, a bridge call leaves only a trace line ending in
// "missing", which stands as proof of the request.
class OverlayScreen : public eng::Screen, public loadAd {
 public:
  static OverlayScreen* create() { return eng::makeObject<OverlayScreen>(); }
};

class Overlay : public gametest::GameTest {
 protected:
  OverlayScreen* start() {
    eng::Stage* stage = eng::Stage::create();
    screen = OverlayScreen::create();
    stage->addChild(screen);
    run(stage);
    screen->loadInterAd(screen, nullptr);
    return screen;
  }
  // The loading picture while it is over the screen, or null.
  eng::Picture* background() const {
    for (eng::Node* c : screen->children())
      if (auto* p = dynamic_cast<eng::Picture*>(c); p && p->file() == "promotion/Adloading/bg.png") return p;
    return nullptr;
  }
  // Null once the picture has gone, so read the bar only while background() is still there.
  eng::ProgressBar* bar() const {
    eng::Picture* bg = background();
    if (!bg) return nullptr;
    for (eng::Node* c : bg->children())
      if (auto* b = dynamic_cast<eng::ProgressBar*>(c)) return b;
    return nullptr;
  }
  // The number before the arrow is the argument passed to the host; the overlay passes 2, the
  // direct bridge calls in the last test pass 1.
  static constexpr const char* kShow = "host: com/mossberry/coralcarekids/GameActivity.showAd (I)V 2 -> missing";
  static constexpr const char* kLoad = "host: com/mossberry/coralcarekids/GameActivity.loadAd (I)V 2 -> missing";

  OverlayScreen* screen = nullptr;
};

TEST_F(Overlay, WithTheDefaultsItShowsForTwoSecondsAndAsksForTheAdvertisement) {
  start();
  // 0 s: shown over everything, the interstitial asked to load.
  eng::Picture* bg = background();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->localZOrder(), 33);
  EXPECT_EQ(bg->position(), (eng::Vec2{0, 0}));
  EXPECT_EQ(bg->anchor(), (eng::Vec2{0, 0}));
  EXPECT_TRUE(traced(kLoad));
  EXPECT_FALSE(traced(kShow));
  EXPECT_TRUE(store().getBool(keys::isOnLoading));
  // The default given here is the opposite of the expected value, so a key that was never written
  // fails the check.
  EXPECT_FALSE(store().getBool(keys::BigBannerload, true));
  EXPECT_EQ(store().getInt(keys::load), 1);
  ASSERT_NE(bar(), nullptr);
  EXPECT_NEAR(bar()->position().x, 480, 1e-3);
  EXPECT_NEAR(bar()->position().y, 102.4, 1e-3);
  EXPECT_EQ(bar()->changeRate(), (eng::Vec2{1, 0}));
  EXPECT_EQ(bar()->midpoint(), (eng::Vec2{0, 0.5f}));

  advance(0.9);
  EXPECT_FLOAT_EQ(bar()->percentage(), 0);
  advance(0.1);  // the bar starts
  EXPECT_NEAR(bar()->percentage(), 0, 0.01);
  advance(0.5);
  // The bar runs from 1 s to 2 s, so at 1.5 s it is half full, give or take a frame.
  EXPECT_NEAR(bar()->percentage(), 50, 0.5);
  advance(0.5);  // 2 s: full, and the advertisement is asked to show
  EXPECT_FLOAT_EQ(bar()->percentage(), 100);
  EXPECT_FALSE(store().getBool(keys::isOnLoading, true));
  EXPECT_TRUE(traced(kShow));
  EXPECT_NE(background(), nullptr);
  advance(0.2);  // 2.2 s: gone
  EXPECT_EQ(background(), nullptr);
  EXPECT_TRUE(store().getBool(keys::BigBannerload));
}

// The request comes one second after the stored number, 4 + 1 = 5 s, while the picture leaves on
// its own schedule.
TEST_F(Overlay, AStoredShowOfFourAsksFiveSecondsAfterEntry) {
  store().setInt(keys::show, 4);
  start();
  advance(4.9);
  EXPECT_EQ(background(), nullptr);  // long gone
  EXPECT_FALSE(traced(kShow));
  advance(0.1);
  EXPECT_TRUE(traced(kShow));
}

TEST_F(Overlay, ALargestStoredShowStillRunsTheOverlay) {
  // The stored value comes from outside the game; one more than the largest
  // integer must not overflow.
  store().setInt(keys::show, std::numeric_limits<std::int32_t>::max());
  start();
  advance(2.2);
  EXPECT_EQ(background(), nullptr);
  EXPECT_TRUE(store().getBool(keys::BigBannerload, false));
  advance(10);
  EXPECT_FALSE(traced(kShow));
}

TEST_F(Overlay, AnyOtherUseCaseLeavesThePictureUntilTheSceneIsLeft) {
  // The load request still goes out, but the bar never starts and isOnLoading stays set.
  store().setInt(keys::useCase, 0);
  start();
  advance(10);
  EXPECT_NE(background(), nullptr);
  EXPECT_FLOAT_EQ(bar()->percentage(), 0);
  EXPECT_TRUE(store().getBool(keys::isOnLoading));
  EXPECT_TRUE(traced(kLoad));
  EXPECT_FALSE(traced(kShow));
}

// The scene is left at 0.5 s, and the 3 s that follow pass both the show request at 2 s and the
// removal at 2.2 s. BigBannerload stays false because the step that restores it went with the
// scene.
TEST_F(Overlay, LeavingTheSceneTakesTheOverlayAndItsRequestsWithIt) {
  start();
  advance(0.5);
  eng::Engine::instance().replaceStage(eng::Stage::create(), 0);
  advance(3);
  EXPECT_FALSE(traced(kShow));
  EXPECT_FALSE(store().getBool(keys::BigBannerload, false));
}

TEST_F(Overlay, WithoutAHostTheBridgeKeepsItsDefaultIdentifier) {
  EXPECT_EQ(Root::getInstance(), Root::getInstance());
  EXPECT_EQ(Root::getInstance()->uniqueId(), "1234567890");
  Root::getInstance()->loadAds(1);
  Root::getInstance()->showAds(1);
  Root::getInstance()->hideAds(1);
  const std::vector<std::string> expected = {
      "host: com/mossberry/coralcarekids/GameActivity.loadAd (I)V 1 -> missing",
      "host: com/mossberry/coralcarekids/GameActivity.showAd (I)V 1 -> missing",
      "host: com/mossberry/coralcarekids/GameActivity.hideAd (I)V 1 -> missing",
  };
  std::vector<std::string> hostCalls;
  // Keeps just the calls made with argument 1; comparing whole lists also checks their order and
  // number.
  for (const std::string& t : traces())
    if (t.find("Ad (I)V 1") != std::string::npos) hostCalls.push_back(t);
  EXPECT_EQ(hostCalls, expected);
}

}  // namespace
