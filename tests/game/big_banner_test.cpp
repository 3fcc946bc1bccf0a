// The big banner over a scene: its picture, its link, its close button and
// the selection sound it plays for every touch.
#include <gtest/gtest.h>

#include "engine/platform/url_opener.h"
#include "engine/script/node_path.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "game/app/stored_keys.h"
#include "game/promotion/big_banner_promotion.h"
#include "tests/game/promotion_fixture.h"

namespace {

using promotiontest::PromotedScene;

class BigBanner : public promotiontest::PromotionTest {
 protected:
  BigBannerPromotion* banner() const { return static_cast<BigBannerPromotion*>(node("BigBannerPromotion")); }
  // The pictures of this launch are on disk, as the feed client leaves them.
  void downloaded(const std::string& link) {
    store().setBool(keys::downloadBigBanner, true);
    store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "exitMenu/text.png"));
    store().setString(keys::BiggBannerlinkget0, link);
  }
  // A point inside the picture and away from the close button.
  eng::Vec2 onPicture() const { return {300, 200}; }
};

TEST_F(BigBanner, OfflineItShowsItsOwnPictureOpensNothingAndClosesAsUsual) {
  PromotedScene* scene = enterScene();
  BigBannerPromotion* b = banner();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->localZOrder(), 31);
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd"}));
  EXPECT_FALSE(store().getBool(keys::BigBannerCross, true));
  EXPECT_EQ(b->picture()->file(), "promotion/BigBanner/white.png");
  EXPECT_EQ(b->timeline()->currentAnimation(), "ShowAdd");
  // The close button sits 90 lower than its scene file has it.
  EXPECT_EQ(b->closeButton()->position(), (eng::Vec2{895, 585}));

  advance(0.6);
  tap(onPicture());
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(selectionSounds(), 1);

  tapNode("BigBannerPromotion/cross");
  EXPECT_TRUE(store().getBool(keys::BigBannerCross));
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd"}));
  EXPECT_EQ(b->timeline()->currentAnimation(), "Empty");
  store().setBool(keys::touchState, false);
  advance(0.4);
  EXPECT_FALSE(gateOpen());  // 0.47 s after the close
  advance(0.1);
  EXPECT_TRUE(gateOpen());
  advance(0.5);
  // Gone, but still in the scene and still hearing every touch.
  EXPECT_FALSE(b->closeButton()->visible());
  EXPECT_FALSE(b->picture()->visible());
  EXPECT_EQ(b->parent(), scene);
  const int before = selectionSounds();
  tap(b->closeButton()->parent()->toWorld(b->closeButton()->position()));
  tap({10, 10});
  EXPECT_EQ(selectionSounds(), before + 2);
  EXPECT_EQ(bannerCalls().size(), 3u);  // the hidden button does nothing
}

TEST_F(BigBanner, AChildsDoubleTapOnTheCloseButtonClosesItOnce) {
  enterScene();
  advance(0.6);
  const eng::Vec2 cross = eng::touchPointOf(*node("BigBannerPromotion/cross"));
  tap(cross);
  ASSERT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd"}));
  const float hideStarted = banner()->timeline()->currentFrame();
  // The second tap of a double tap, a fifteenth of a second later: the
  // closed banner neither asks the host again nor starts hiding afresh.
  tap(cross);
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd"}));
  EXPECT_GT(banner()->timeline()->currentFrame(), hideStarted);
}

TEST_F(BigBanner, WithPicturesDownloadedTheLinkOpensUnlessTheExitPopupShowsOrItIsEmpty) {
  struct Case {
    const char* link;
    bool exitVisible;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.org/game1", false, true},
      {"https://example.org/game1", true, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + (c.exitVisible ? " with the exit popup" : ""));
    eng::UrlOpener::shared().clearRecord();
    downloaded(c.link);
    enterScene();
    EXPECT_EQ(banner()->picture()->file(), writableDir() + "gameName1.jpg");
    advance(0.6);
    store().setBool(keys::exitVisible, c.exitVisible);
    tap(onPicture());
    EXPECT_EQ(opened(), c.opens ? std::vector<std::string>{c.link} : std::vector<std::string>{});
    EXPECT_FALSE(store().getBool(keys::BigBannerCross));  // the banner does not change
  }
}

TEST_F(BigBanner, ADownloadedPictureThatCannotBeReadLeavesTheBannersOwn) {
  store().setBool(keys::downloadBigBanner, true);
  store().setString(keys::ImagePathgameName(1), writableDir() + "gameName1.jpg");  // never arrived
  store().setString(keys::BiggBannerlinkget0, "https://example.org/game1");
  enterScene();
  EXPECT_EQ(banner()->picture()->file(), "promotion/BigBanner/white.png");
  EXPECT_TRUE(loggedContaining("big banner: the downloaded picture"));
  advance(0.6);
  tap(onPicture());
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.org/game1"}));
}

TEST_F(BigBanner, OneTouchWhereCloseButtonAndPictureOverlapDoesBoth) {
  downloaded("https://example.org/game1");
  store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "promotion/BigBanner/white.png"));
  enterScene();
  advance(0.6);
  BigBannerPromotion* b = banner();
  // The button's lower left corner lies over the picture's upper right.
  const eng::Rect cross = b->closeButton()->worldBoundingBox();
  const eng::Rect picture = b->picture()->worldBoundingBox();
  const eng::Vec2 both{(cross.minX() + picture.maxX()) / 2, (cross.minY() + picture.maxY()) / 2};
  ASSERT_TRUE(cross.contains(both) && picture.contains(both));
  tap(both);
  EXPECT_TRUE(store().getBool(keys::BigBannerCross));
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.org/game1"}));
}

TEST_F(BigBanner, TheSceneUnderneathGetsEveryTouchTheBannerHears) {
  PromotedScene* scene = enterScene();
  closeBigBanner();
  ASSERT_FALSE(scene->promotionBusy());
  const int sounds = selectionSounds();
  for (eng::Vec2 p : {eng::Vec2{300, 300}, eng::Vec2{700, 500}, eng::Vec2{20, 600}}) tap(p);
  EXPECT_EQ(scene->liveTouches, 3);
  EXPECT_EQ(selectionSounds(), sounds + 3);
}

}  // namespace
