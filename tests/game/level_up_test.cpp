// The level-up menu over a finished activity: the celebration, the 1.48 s
// before the buttons are live, where each button leads, and the last
// activity's menu without a next button.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "tests/game/game_fixture.h"

namespace {

using eng::AudioCall;

class LevelUpTest : public gametest::GameTest {
 protected:
  // A finished activity n with the menu over it, celebrating from now.
  LevelUp* show(int activity) {
    eng::Stage* stage = eng::Stage::create();
    eng::Screen* layer = eng::Screen::create();
    stage->addChild(layer);
    run(stage);
    menu = LevelUp::createLevelUp(nullptr, layer, activity);
    layer->addChild(menu, 20);
    menu->showLevel();
    return menu;
  }
  int effects(const std::string& file) {
    int n = 0;
    for (const AudioCall& c : audio().calls()) n += c.kind == AudioCall::Kind::PlayEffect && c.file == file;
    return n;
  }
  eng::Node* part(const char* name) const { return node(std::string("levelUpMenu/") + name); }
  eng::Emitter* hearts(const char* name) const { return dynamic_cast<eng::Emitter*>(part(name)); }

  LevelUp* menu = nullptr;
};

TEST_F(LevelUpTest, CelebratesAndComesAliveAfter1_48s) {
  show(1);
  eng::Node* root = node("levelUpMenu");
  EXPECT_EQ(root->localZOrder(), 15);
  EXPECT_EQ(root->position(), (eng::Vec2{480, 320}));
  EXPECT_EQ(root->anchor(), (eng::Vec2{0.5f, 0.5f}));
  EXPECT_EQ(root->globalZOrder(), 10);
  for (const char* p : {"heart0", "heart1", "star"}) EXPECT_FALSE(hearts(p)->active()) << p;

  advance(0.3);
  EXPECT_FALSE(hearts("heart0")->active());
  advance(0.1);  // 0.4 s
  EXPECT_TRUE(hearts("heart0")->active());
  EXPECT_FALSE(hearts("heart1")->active());
  EXPECT_EQ(effects("sounds/congratulation.mp3"), 0);
  advance(0.1);  // 0.5 s
  EXPECT_TRUE(hearts("heart1")->active());
  EXPECT_EQ(effects("sounds/congratulation.mp3"), 1);
  EXPECT_FALSE(hearts("star")->active());

  // Until 1.48 s nothing answers a touch, not even with a sound.
  advance(0.9);  // 1.4 s
  EXPECT_FALSE(menu->ready());
  tapNode("levelUpMenu/home");
  tap({20, 620});
  EXPECT_EQ(effects("sounds/selection.mp3"), 0);
  EXPECT_FALSE(store().has(keys::HandPointerPosition));
  advance(0.1);
  EXPECT_TRUE(menu->ready());
  EXPECT_FALSE(eng::Engine::instance().inTransition());

  // Ready: a touch on no button still plays the selection sound.
  tap({20, 620});
  EXPECT_EQ(effects("sounds/selection.mp3"), 1);
  advance(1);
  EXPECT_EQ(screenClass(), "Screen");
}

struct Road {
  const char* button;
  int activity;
  const char* leadsTo;
};

void PrintTo(const Road& r, std::ostream* os) { *os << r.button << " after activity " << r.activity; }

class LevelUpRoads : public LevelUpTest, public ::testing::WithParamInterface<Road> {};

TEST_P(LevelUpRoads, LeadWhereTheButtonSays) {
  const Road road = GetParam();
  show(road.activity);
  advance(1.5);
  tapNode(std::string("levelUpMenu/") + road.button);
  EXPECT_EQ(effects("sounds/selection.mp3"), 1);
  advance(0.6);
  EXPECT_EQ(screenClass(), road.leadsTo);
  if (std::string(road.button) == "home") {
    EXPECT_EQ(store().getInt(keys::HandPointerPosition, -1), road.activity);
  } else {
    EXPECT_FALSE(store().has(keys::HandPointerPosition));
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, LevelUpRoads,
                         ::testing::Values(Road{"home", 2, "MainMenu"}, Road{"home", 4, "MainMenu"},
                                           Road{"replay", 1, "GamePlaySceneFreeze"},
                                           Road{"replay", 3, "GamePlaySceneLevel3"},
                                           Road{"next_btn", 1, "GamePlaySceneOctupusStuck"},
                                           Road{"next_btn", 2, "GamePlaySceneLevel3"},
                                           Road{"next_btn", 3, "GamePlayScenceDressUp"}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           std::string name = info.param.button;
                           name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                           return name + std::to_string(info.param.activity);
                         });

TEST_F(LevelUpTest, AfterTheLastActivityThereIsNoNextButton) {
  show(4);
  menu->removenextbutton();
  advance(3);  // "TextAni" has looped: it leaves the removed button alone
  for (const char* b : {"next_btn", "capture"}) {
    EXPECT_FALSE(part(b)->visible()) << b;
    EXPECT_EQ(part(b)->scaleX(), 0) << b;
    EXPECT_EQ(part(b)->scaleY(), 0) << b;
  }
  EXPECT_EQ(static_cast<eng::Picture*>(part("popup/Text"))->file(), "levelUp/text2.png");

  // Where the next button was, a touch is one on no button.
  const size_t listeners = eng::InputRouter::instance().listenerCount();
  tap({660, 110});
  EXPECT_EQ(effects("sounds/selection.mp3"), 1);
  EXPECT_EQ(eng::InputRouter::instance().listenerCount(), listeners);
  advance(1);
  EXPECT_EQ(screenClass(), "Screen");
}

TEST_F(LevelUpTest, ANextButtonLeftAfterTheLastActivityKeepsTheMenuAlive) {
  // An activity 4 that forgot removenextbutton: there is no activity 5, so
  // the menu must not drop its listeners and strand the child.
  show(4);
  advance(1.5);
  tapNode("levelUpMenu/next_btn");
  advance(1);
  EXPECT_EQ(screenClass(), "Screen");
  tapNode("levelUpMenu/home");
  advance(0.6);
  EXPECT_EQ(screenClass(), "MainMenu");
  EXPECT_EQ(store().getInt(keys::HandPointerPosition, -1), 4);
}

}  // namespace
