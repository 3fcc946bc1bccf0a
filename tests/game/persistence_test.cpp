// What outlives a launch: the sound switch, kept in the store file.
#include <gtest/gtest.h>

#include "engine/scene/picture.h"
#include "engine/ui/picture_button.h"
#include "game/app/stored_keys.h"
#include "game/screens/main_menu.h"
#include "tests/game/game_fixture.h"

namespace {

class Persistence : public gametest::GameTest {
 protected:
  // Launches the game on the store file and waits for the main menu.
  MainMenu* launchToMenu() {
    EXPECT_TRUE(store().open(writableDir() + "settings.db"));
    launch();
    advance(4.1);
    eng::Stage* stage = eng::Engine::instance().runningStage();
    return stage ? dynamic_cast<MainMenu*>(stage->children().front()) : nullptr;
  }
  // Quits: the engine goes and the store file is closed.
  void quit() {
    eng::Engine::instance().reset();
    store().useMemory();
    audio().clear();
  }
};

TEST_F(Persistence, SwitchingTheSoundOffSurvivesQuittingAndStartingAgain) {
  MainMenu* menu = launchToMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->soundOn());
  menu->toggleSound();
  EXPECT_FALSE(menu->soundOn());
  quit();

  menu = launchToMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->soundOn());
  EXPECT_EQ(menu->soundButton()->normalPicture()->file(), "soundOff.png");
  EXPECT_FLOAT_EQ(audio().musicVolume(), 0.0f);
  for (const eng::AudioCall& c : audio().calls()) EXPECT_NE(c.kind, eng::AudioCall::Kind::PlayMusic);
}

}  // namespace
