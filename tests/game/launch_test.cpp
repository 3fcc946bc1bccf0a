// Start-up: the native entry, the launch sequence, background and
// foreground, and the splash screen's 3.5 s road to the main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "android/native_entry.h"
#include "engine/files/content_paths.h"
#include "game/app/stored_keys.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

// Keeps values in memory and notes every write, in order, into a shared list.
class WatchedStore : public eng::SettingsBackend {
 public:
  explicit WatchedStore(std::vector<std::string>* events) : events_(events) {}
  eng::StoredValues load() override { return {}; }
  bool write(const std::string& key, const eng::StoredValue&) override {
    events_->push_back("set " + key);
    return true;
  }
  const char* name() const override { return "watched"; }

 private:
  std::vector<std::string>* events_;
};

class Launch : public GameTest {};

TEST_F(Launch, RunsTheSequenceInOrder) {
  std::vector<std::string> events;
  store().useBackend(std::make_unique<WatchedStore>(&events));
  eng::setTraceSink([&](const std::string& line) {
    const std::string body = line.substr(line.find(' ') + 1);
    if (body.rfind("http GET", 0) == 0) events.push_back(body);
  });
  launch();

  const std::vector<std::string> expected = {
      // The splash, built first, resets its own launch values...
      "set rulesMetaResponce", "set rulesExitMetaResponce", "set exitImagePath", "set adImagePath",
      "set newImagePath", "set laodingImages", "set downloadAdImageComplete", "set downloadExitImageComplete",
      "set downloadThumbImageComplete", "set status",
      // ...and closes the touch gate while it loads.
      "set touchState",
      // Then the launch flags, then the two feed requests.
      "set downloadBigBanner", "set downloadmoreapps", "set dDone", "set exitVisible",
      "http GET https://promotion.coralcare.example/mobileGameAd2.xml tag \"Get Response\"",
      "http GET https://promotion.coralcare.example/mobileGameAd.xml tag \"Get Response\"",
  };
  EXPECT_EQ(events, expected);

  eng::Engine& director = eng::Engine::instance();
  ASSERT_NE(director.window(), nullptr);
  EXPECT_EQ(director.window()->name(), "thisGame");
  EXPECT_FALSE(director.showStats());
  EXPECT_EQ(director.frameInterval(), 0.033333335f);
  EXPECT_EQ(director.designSize(), (eng::Size{960, 640}));
  EXPECT_EQ(director.fitPolicy(), eng::FitPolicy::ExactFit);
  const std::vector<std::string> paths = {"Armatures/", "misc/", "scenes/", "sounds/", "starsPop/", "promotion/"};
  EXPECT_EQ(eng::ContentPaths::instance().searchPaths(), paths);
  EXPECT_EQ(screenClass(), "Splash");
  EXPECT_FALSE(director.inTransition());  // the first scene runs without a fade
  EXPECT_EQ(eng::AppBase::current()->surfaceAttributes().depth, 24);
}

TEST_F(Launch, AnExistingWindowIsKeptAndGetsTheSettingsAgain) {
  eng::Engine& director = eng::Engine::instance();
  director.setWindow(std::make_unique<eng::PlainWindow>("activity", eng::Size{1280, 720}));
  director.setFrameInterval(1.0f / 60);
  launch();
  EXPECT_EQ(director.window()->name(), "activity");
  EXPECT_EQ(director.frameInterval(), 0.033333335f);
  EXPECT_EQ(director.designSize(), (eng::Size{960, 640}));
}

TEST_F(Launch, ASecondNativeEntryReplacesTheApplication) {
  Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
  eng::AppBase* first = eng::AppBase::current();
  Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
  EXPECT_NE(eng::AppBase::current(), first);
  EXPECT_EQ(eng::AppBase::liveCount(), 1);  // the first one was deleted
}

TEST_F(Launch, TheSplashResetsWhatTheLastRunLeft) {
  // A snapshot a kill cut off mid-write.
  std::ofstream(writableDir() + "GalleryImageName.png.part") << "half a snapshot";
  store().setString(keys::exitImagePath, "/old/exit.png");
  store().setBool(keys::status, true);
  store().setBool(keys::laodingImages, false);
  store().setBool(keys::downloadBigBanner, true);
  store().setBool(keys::touchState, false);
  launch();
  for (const char* k : {keys::rulesMetaResponce, keys::rulesExitMetaResponce, keys::exitImagePath, keys::adImagePath,
                        keys::newImagePath})
    EXPECT_EQ(store().getString(k), "NULL") << k;
  EXPECT_TRUE(store().getBool(keys::laodingImages));
  for (const char* k : {keys::downloadAdImageComplete, keys::downloadExitImageComplete,
                        keys::downloadThumbImageComplete, keys::status, keys::downloadBigBanner})
    EXPECT_FALSE(store().getBool(k, true)) << k;
  EXPECT_FALSE(std::filesystem::exists(writableDir() + "GalleryImageName.png.part"));
}

TEST_F(Launch, TheSplashHoldsTheGateClosedAndFadesToTheMainMenuAt3_5s) {
  launch();
  advance(0.1);
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  // A tap during the splash reaches nobody and changes nothing.
  eng::InputRouter::instance().injectTouchDown(1, {480, 320});
  eng::InputRouter::instance().injectTouchUp(1, {480, 320});
  advance(3.3);  // 3.4 s
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  EXPECT_EQ(screenClass(), "Splash");
  advance(0.1);  // 3.5 s: the gate opens and the fade begins
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  EXPECT_TRUE(eng::Engine::instance().inTransition());
  EXPECT_EQ(screenClass(), "MainMenu");
  advance(0.5);  // 4.0 s: the main menu has fully arrived
  EXPECT_FALSE(eng::Engine::instance().inTransition());
  EXPECT_EQ(screenClass(), "MainMenu");
  EXPECT_GT(eng::InputRouter::instance().listenerCount(), 0u);  // the menu's sound button listens
}

TEST_F(Launch, BackgroundStopsOnlyTheFrameLoop) {
  launch();
  advance(1);
  eng::AppBase::current()->onBackground();
  const double paused = eng::Engine::instance().time();
  advance(10);
  EXPECT_EQ(eng::Engine::instance().time(), paused);
  EXPECT_EQ(screenClass(), "Splash");
  const size_t audioCalls = audio().calls().size();
  eng::AppBase::current()->onForeground();
  advance(2.4);  // 3.4 s of game time: the splash's own sequence carried on where it was
  EXPECT_EQ(screenClass(), "Splash");
  advance(0.1);
  EXPECT_EQ(screenClass(), "MainMenu");
  EXPECT_GE(audio().calls().size(), audioCalls);  // nothing was paused or stopped by the game
  for (const eng::AudioCall& c : audio().calls()) EXPECT_NE(c.kind, eng::AudioCall::Kind::StopMusic);
}

// A test that looks for a node the screen lacks fails with the path, it
// does not crash on a null node.
TEST_F(Launch, AMissingNodeFailsTheTestWithItsPath) {
  launch();
  try {
    node("splash/no-such-node")->setVisible(false);
    ADD_FAILURE() << "no exception";
  } catch (const gametest::MissingNode& e) {
    EXPECT_NE(std::string(e.what()).find("splash/no-such-node"), std::string::npos) << e.what();
  }
}

}  // namespace
