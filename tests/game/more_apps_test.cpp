// The more-apps screen over a scene: paging, its tiles and their links, and
// closing it, which brings the scene back to life.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>

#include "engine/image/image.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/timeline.h"
#include "game/app/stored_keys.h"
#include "game/promotion/downloaded_picture.h"
#include "game/promotion/game_play.h"
#include "tests/game/promotion_fixture.h"

namespace {

using promotiontest::PromotedScene;

class MoreApps : public promotiontest::PromotionTest {
 protected:
  // A live scene with the more-apps screen opened from its button.
  GamePlay* open() {
    scene = enterScene();
    closeBigBanner();
    tapNode("PromotedScene/moreAppsButton");
    advance(0.5);  // "showScreen" is over
    return screen();
  }
  GamePlay* screen() const { return static_cast<GamePlay*>(node("GamePlay")); }
  void tapTile(int i) { tapNode("GamePlay/exitAd_" + std::to_string(i)); }
  void nextPage() {
    tapNode("GamePlay/nextbtn");
    advance(0.5);
  }
  int emptyOpens() const {
    return int(std::count(traces().begin(), traces().end(), "url: open (empty address): nothing to do"));
  }

  PromotedScene* scene = nullptr;
};

TEST_F(MoreApps, OfflineThePagesTurnTheTilesOpenNothingAndClosingWorks) {
  GamePlay* s = open();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->localZOrder(), 31);
  EXPECT_TRUE(scene->promotionBusy());
  EXPECT_TRUE(store().getBool(keys::hidetestbaanner));
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd", "hideAd"}));
  EXPECT_EQ(s->tile(0)->file(), "promotion/moreapp/exitAd_0.png");

  for (int i = 0; i <= 5; ++i) tapTile(i);
  nextPage();
  EXPECT_EQ(s->timeline()->currentAnimation(), "nextScreen");
  for (int i = 6; i <= 10; ++i) EXPECT_TRUE(s->tile(i)->visible()) << i;
  for (int i = 6; i <= 10; ++i) tapTile(i);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(emptyOpens(), 0);
  tapNode("GamePlay/backbtn");
  EXPECT_EQ(s->timeline()->currentAnimation(), "showScreen");
  advance(0.5);
  EXPECT_TRUE(s->tile(0)->visible());
  EXPECT_FALSE(s->tile(6)->visible());

  store().setBool(keys::touchState, false);
  tapNode("GamePlay/crossbtn");
  EXPECT_TRUE(store().getBool(keys::MoreAppClick));  // at once
  EXPECT_FALSE(store().getBool(keys::hidetestbaanner, true));
  EXPECT_EQ(bannerCalls().size(), 6u);
  EXPECT_EQ(s->timeline()->currentAnimation(), "Empty");
  advance(0.4);
  EXPECT_FALSE(gateOpen());
  advance(0.1);
  EXPECT_TRUE(gateOpen());
  // Hidden and still there; the scene comes back at its next check.
  advance(1.5);
  EXPECT_FALSE(scene->promotionBusy());
  EXPECT_EQ(s->parent(), scene);
  for (int i = 0; i < GamePlay::kTiles; ++i) EXPECT_FALSE(s->tile(i)->visible()) << i;
}

TEST_F(MoreApps, WithPicturesDownloadedEachTileShowsAndOpensItsGame) {
  store().setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < GamePlay::kTiles; ++i) {
    store().setString(keys::ImagePathmoregameName(i),
                      downloadedPicture("moregameName" + std::to_string(i) + ".jpg", "promotion/moreapp/exitAd_10.png"));
    store().setString(keys::moregamelinkget(i), "https://example.org/more" + std::to_string(i));
  }
  // Tile 3's picture never arrived: it keeps its own, and still opens.
  store().setString(keys::ImagePathmoregameName(3), writableDir() + "missing.jpg");
  GamePlay* s = open();
  for (int i = 0; i < GamePlay::kTiles; ++i)
    EXPECT_EQ(s->tile(i)->file(), i == 3 ? "promotion/moreapp/exitAd_3.png"
                                         : writableDir() + "moregameName" + std::to_string(i) + ".jpg");
  EXPECT_TRUE(loggedContaining("more apps: the downloaded picture"));

  std::vector<std::string> expected;
  for (int i = 0; i <= 5; ++i) {
    tapTile(i);
    expected.push_back("https://example.org/more" + std::to_string(i));
  }
  nextPage();
  for (int i = 6; i <= 10; ++i) {
    tapTile(i);
    expected.push_back("https://example.org/more" + std::to_string(i));
  }
  EXPECT_EQ(opened(), expected);
}

// Pictures from a hostile or careless feed: a 4096 x 4096 PNG (55 KB on the
// wire, 64 MB decoded) is refused with a log line and the tile keeps its
// own; a large one is decoded no larger than its tile; a tile the feed gave
// no picture is logged by its number. The tiles keep their boxes, and the
// screen opened again shares the pictures, so the decoded total stays put.
TEST_F(MoreApps, DownloadedPicturesAreBoundedByTheirTilesAndHugeOnesRefused) {
  auto savePng = [this](const std::string& name, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
    EXPECT_EQ(IMG_SavePNG(s, (writableDir() + name).c_str()), 0);
    SDL_FreeSurface(s);
    return writableDir() + name;
  };
  const std::string huge = savePng("huge.png", 4096, 4096);
  const std::string large = savePng("large.png", 1100, 400);
  store().setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < 10; ++i) {
    const std::string file = "moregameName" + std::to_string(i) + ".jpg";
    std::filesystem::copy_file(i % 2 ? huge : large, writableDir() + file);
    store().setString(keys::ImagePathmoregameName(i), writableDir() + file);
  }
  // Tile 10: the feed had only ten pictures, so no path was stored.
  GamePlay* s = open();
  for (int i = 0; i < GamePlay::kTiles; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s->tile(i)->contentSize(), eng::Size(220, 160));
    if (i % 2 == 0 && i < 10) {
      EXPECT_EQ(s->tile(i)->image()->size(), eng::Size(220, 80));
    } else {
      EXPECT_EQ(s->tile(i)->file(), "promotion/moreapp/exitAd_" + std::to_string(i) + ".png");
    }
  }
  EXPECT_TRUE(loggedContaining("more apps: the downloaded picture \"" + writableDir() +
                               "moregameName1.jpg\" of tile 1 cannot be shown (is too large to show (4096 x 4096"));
  EXPECT_TRUE(loggedContaining("more apps: tile 10 has no downloaded picture file name stored"));
  EXPECT_FALSE(loggedContaining("picture \"\""));
  const std::size_t held = promotionpicture::bytesHeld();
  EXPECT_EQ(held, 5u * 220 * 80 * 4);

  for (int again = 0; again < 3; ++again) {
    tapNode("GamePlay/crossbtn");
    advance(2.5);
    tapNode("PromotedScene/moreAppsButton");
    advance(0.5);
  }
  EXPECT_EQ(promotionpicture::bytesHeld(), held);
  EXPECT_LE(promotionpicture::bytesHeld(), promotionpicture::kBudgetBytes);
}

TEST_F(MoreApps, AnEmptyLinkOpensNothingTilesBeforeEightHandItOverAndTheRestSkipIt) {
  store().setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < GamePlay::kTiles; ++i)
    store().setString(keys::ImagePathmoregameName(i), downloadedPicture("moregameName" + std::to_string(i) + ".jpg",
                                                                        "promotion/moreapp/exitAd_0.png"));
  GamePlay* s = open();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i <= 5; ++i) tapTile(i);
  nextPage();
  for (int i = 6; i <= 10; ++i) tapTile(i);
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(emptyOpens(), 8);  // tiles 0 to 7
}

TEST_F(MoreApps, AStaleCloseNeverEndsANewWaitAndAnotherPressBuildsAnotherScreen) {
  store().setBool(keys::MoreAppClick, true);  // left over from an earlier screen
  GamePlay* first = open();
  advance(6);
  EXPECT_TRUE(scene->promotionBusy());
  tapNode("GamePlay/crossbtn");
  advance(2);
  ASSERT_FALSE(scene->promotionBusy());

  tapNode("PromotedScene/moreAppsButton");
  GamePlay* second = screen();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->parent(), scene);
  EXPECT_EQ(first->parent(), scene);
  EXPECT_TRUE(scene->promotionBusy());
}

}  // namespace
