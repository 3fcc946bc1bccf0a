// The menus as the child sees and hears them: the main menu's choreography,
// its loops and its overlays' z-orders; the selection screen's opening once
// the big banner is closed, its clouds and its own selection sound; the
// level-up menu's celebration, its "TextAni" loop and its home button.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "game/completion/level_up.h"
#include "game/screens/main_menu.h"
#include "game/screens/selection_scene.h"
#include "tests/game/step_table_fixture.h"

namespace {

using namespace steptable;

const Sound kTapped = once("sounds/selection.mp3");

class MenuSteps : public StepTable {
 protected:
  eng::Node* child(const std::string& path) const { return node(path); }
  void expectZ(const std::string& path, int local, float global = 0) {
    eng::Node* n = node(path);
    EXPECT_EQ(n->localZOrder(), local) << path;
    EXPECT_EQ(n->globalZOrder(), global) << path;
  }
};

TEST_F(MenuSteps, TheMainMenuComesAliveInItsChoreographyAndKeepsItsLoops) {
  mark();
  run(MainMenu::createScene());
  frames(1);
  // Built and entered: the background music, the timelines at rest, two
  // loops from the start.
  Recorded built = since();
  // The exit menu's own timeline belongs to the exit menu.
  built.anims.erase(std::remove_if(built.anims.begin(), built.anims.end(),
                                   [](const std::string& a) { return a.rfind("exitMenu.csb", 0) == 0; }),
                    built.anims.end());
  std::sort(built.anims.begin(), built.anims.end());
  std::vector<std::string> rest = {
      text(pauseAt("MainScene.csb", 0)), text(pauseAt("Play.csb", 0)),  text(pauseAt("moreGames.csb", 0)),
      text(loop("mainFish.csb", "fishAni")), text(pauseAt("MerMaid.csb", 0)), text(pauseAt("title.csb", 0)),
      text(pauseAt("Fish1_B.csb", 0)), text(loop("Fish4.csb", "Breathing")), text(pauseAt("Fish2.csb", 0)),
      text(pauseAt("rateusland.csb", 0))};
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(built.anims, rest);
  EXPECT_EQ(built.sounds, std::vector<std::string>{text(looped("bg.mp3"))});
  // The overlays' places above the menu's scene file.
  expectZ("black", 20);
  expectZ("cookiesBg", 2);
  expectZ("cookieOk", 3);
  expectZ("exitMenu", 30, 10);
  expectZ("trail", 6);
  expectZ("playHeart", 6);
  eng::Node* menu = running()->children().front();
  EXPECT_EQ(node("rateUs")->parent()->localZOrder(), 0) << "the menu's scene file";
  EXPECT_EQ(std::count_if(menu->children().begin(), menu->children().end(),
                          [](eng::Node* c) { return c->localZOrder() == 2 && c->name() != "cookiesBg"; }),
            1)
      << "the rate dialog at z-order 2";

  const std::vector<Row> rows = {
      {"the choreography until the title is ready",
       {},
       5.5,
       {once("sounds/welcome.mp3")},
       {play("Fish1_B.csb", "Breathing"), play("title.csb", "titleIn"), play("MainScene.csb", "fishes"),
        loop("MerMaid.csb", "swim"), play("Play.csb", "playIn"), loop("mainWater.csb", "ani"),
        play("Fish1_B.csb", "ani1"), loop("Play.csb", "play"), loop("moreGames.csb", "moreGames"),
        loop("title.csb", "title"), loop("MainScene.csb", "fishMove"), loop("Fish2.csb", "Ani1"),
        pauseAt("MerMaid.csb", 0), play("MerMaid.csb", "talk")},
       {},
       false,
       0.2},
      {"the title tapped", {steptable::tap("title")}, 2, {once("welcome.mp3")},
       {play("title.csb", "touchani"), play("Fish1_B.csb", "Breathing")}},
      // The title again, after its rest; then the two loops keep their periods.
      {"the title tapped again",
       {steptable::tap("title")},
       8,
       {once("welcome.mp3")},
       {play("title.csb", "touchani"), play("Fish1_B.csb", "ani1"), play("MerMaid.csb", "Breathing"),
        play("Fish1_B.csb", "Breathing"), play("MerMaid.csb", "talk")},
       {},
       true},
      {"more games", {steptable::tap("moreGame")}, 0.5, {kTapped, kTapped},
       {pauseAt("promotion/moreappPromotionland.csb", 0), play("promotion/moreappPromotionland.csb", "showScreen")},
       {},
       true},
  };
  ASSERT_TRUE(playRows(rows));
  expectZ("GamePlay", 31);
}

TEST_F(MenuSteps, TheSelectionScreenOpensAfterTheBigBannerWithItsCloudsAndLeavesWithItsOwnSound) {
  run(GamePlaySceneSelection::createScene());
  frames(1);
  expectZ("BigBannerPromotion", 31);
  expectZ("exitMenu", 30, 10);
  expectZ("home", 1);
  expectZ("trail", 6);
  expectZ("explosion", 6);
  expectZ("black", 20);
  advance(0.6);  // the banner has come in
  mark();
  perform(steptable::tap("BigBannerPromotion/cross"));
  // Seen at the next 2 s check; 0.5 s later the screen opens.
  std::string why;
  for (int i = 0; i < 3 * 30 && since().sounds.empty(); ++i) frames(1);
  ASSERT_TRUE(matches(since(), {once("sounds/game-mode-choose.mp3")},
                      {play("promotion/BigBannerland.csb", "Empty"), loop("SelectionClouds.csb", "cloud"),
                       play("title.csb", "titleIn")},
                      &why))
      << "0.5 s after the close was seen" << why;
  const std::vector<Row> rows = {
      // The buttons are live from the close on; the choreography goes on.
      {"the title settles and the mermaid talks and breathes", {}, 4.1, {},
       {loop("title.csb", "title"), play("Selection_mermaid.csb", "talk"), play("Selection_mermaid.csb", "Breathing")},
       {}, true, 8},
  };
  ASSERT_TRUE(playRows(rows));
  // Its own selection sound besides the banner's, as it leaves for the
  // activity (whose scene is built at once).
  mark();
  perform(steptable::tap("Selection/btn1"));
  EXPECT_EQ(since().sounds, std::vector<std::string>{text(kTapped)});
}

TEST_F(MenuSteps, TheLevelUpMenuCelebratesThenLoopsItsTextWithHomeShownOrNextGone) {
  for (int activity : {1, 4}) {
    SCOPED_TRACE(activity);
    eng::Stage* stage = eng::Stage::create();
    eng::Screen* layer = eng::Screen::create();
    stage->addChild(layer);
    run(stage);
    frames(1);
    mark();
    LevelUp* menu = LevelUp::createLevelUp(nullptr, layer, activity);
    layer->addChild(menu, 20);
    menu->showLevel();
    if (activity == 4) menu->removenextbutton();
    EXPECT_EQ(menu->localZOrder(), 20);
    const std::vector<Row> rows = {
        {"the celebration", {}, 1.48, {once("sounds/congratulation.mp3")},
         {play("levelUpMenu_0.csb", "ToyRewardGiven"), loop("levelUpMenu_0.csb", "TextAni")}},
    };
    EXPECT_TRUE(node("levelUpMenu/home")->visible());
    EXPECT_EQ(node("levelUpMenu/next_btn")->visible(), activity != 4);
    ASSERT_TRUE(playRows(rows, tapAt({480, 630})));
    mark();
    perform(tapAt({480, 630}));
    std::string why;
    EXPECT_TRUE(matches(since(), {kTapped}, {}, &why)) << "ready, a touch beside the buttons" << why;
  }
}

}  // namespace
