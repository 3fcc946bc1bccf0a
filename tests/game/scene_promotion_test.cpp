// How a scene lives with the promotion overlays: inert until the big banner
// is closed, then its opening sequence; a left-over flag never starts it
// early; an unclosed banner keeps it waiting with nothing else going on.
#include <gtest/gtest.h>

#include "engine/scene/picture.h"
#include "game/app/stored_keys.h"
#include "tests/game/promotion_fixture.h"

namespace {

using promotiontest::PromotedScene;

class ScenePromotionHooks : public promotiontest::PromotionTest {};

TEST_F(ScenePromotionHooks, EntryPutsTheOverlaysOverTheSceneInTheirOrder) {
  PromotedScene* scene = enterScene();
  std::vector<std::pair<std::string, int>> overlays;
  for (eng::Node* c : scene->children())
    if (c->localZOrder() >= 30) overlays.emplace_back(c->className(), c->localZOrder());
  const std::vector<std::pair<std::string, int>> expected = {
      {"exitMenu", 30}, {"BigBannerPromotion", 31}, {"Picture", 33}};  // the loading picture on top
  EXPECT_EQ(overlays, expected);
  EXPECT_TRUE(scene->promotionBusy());
}

TEST_F(ScenePromotionHooks, TheSceneStaysInertUntilTheBannerIsClosedAndComesAliveWithinTwoSeconds) {
  PromotedScene* scene = enterScene();
  advance(3);  // past the first check, the loading overlay gone, the gate open
  ASSERT_TRUE(gateOpen());
  for (eng::Vec2 p : {eng::Vec2{300, 300}, eng::Vec2{60, 60}}) tap(p);
  EXPECT_EQ(scene->liveTouches, 0);
  EXPECT_EQ(harness::findNode(scene, "GamePlay"), nullptr);  // the more-apps button did nothing
  EXPECT_EQ(scene->openings, 0);

  tapNode("BigBannerPromotion/cross");
  EXPECT_TRUE(scene->promotionBusy());
  advance(2);
  EXPECT_EQ(scene->openings, 1);
  EXPECT_FALSE(scene->promotionBusy());
  tap({300, 300});
  EXPECT_EQ(scene->liveTouches, 1);
  advance(10);
  EXPECT_EQ(scene->openings, 1);  // once
}

TEST_F(ScenePromotionHooks, ABannerFlagLeftTrueNeverStartsANewSceneEarly) {
  store().setBool(keys::BigBannerCross, true);
  PromotedScene* scene = enterScene();
  EXPECT_FALSE(store().getBool(keys::BigBannerCross, true));
  advance(10);
  EXPECT_EQ(scene->openings, 0);
  EXPECT_TRUE(scene->promotionBusy());
}

TEST_F(ScenePromotionHooks, AnUnclosedBannerKeepsTheSceneWaitingWithNothingElseHappening) {
  PromotedScene* scene = enterScene();
  advance(3);
  const std::size_t actions = scene->runningActionCount();
  const std::size_t traceLines = traces().size();
  const std::size_t audioCalls = audio().calls().size();
  for (int check = 0; check < 30; ++check) {
    advance(2);
    EXPECT_EQ(scene->runningActionCount(), actions) << "check " << check;
  }
  EXPECT_EQ(scene->openings, 0);
  EXPECT_TRUE(scene->promotionBusy());
  EXPECT_EQ(traces().size(), traceLines);
  EXPECT_EQ(audio().calls().size(), audioCalls);
}

TEST_F(ScenePromotionHooks, ASceneLeftWhileItWaitsLeavesNothingBehind) {
  enterScene();
  advance(1);
  eng::Engine::instance().replaceStage(eng::Stage::create(), 0.5f);
  advance(1);
  store().setBool(keys::BigBannerCross, true);
  advance(5);  // the old scene's checks ended with it (the sanitizer build checks)
  EXPECT_EQ(eng::Engine::instance().actions().size(), 0u);
}

TEST_F(ScenePromotionHooks, TheSharedCloseHelperWorksRightAfterAFadedEntry) {
  run(eng::Stage::create());
  eng::Stage* stage = PromotedScene::createScene();
  auto* scene = static_cast<PromotedScene*>(stage->children().front());
  eng::Engine::instance().replaceStage(stage, 0.5f);
  frames(1);
  closeBigBanner();
  EXPECT_TRUE(store().getBool(keys::BigBannerCross));
  EXPECT_EQ(scene->openings, 1);
}

}  // namespace
