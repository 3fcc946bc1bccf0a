// The main menu: the first-run cookie notice, the feed request of the first
// visit, the choreography and the title's 2 s rest, the pupil and the trail,
// the busy flag, the overlays and their polls, play, and the rate dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/particles/emitter.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/stage.h"
#include "game/app/stored_keys.h"
#include "game/screens/main_menu.h"
#include "tests/game/game_fixture.h"

namespace {

using eng::AudioCall;
using eng::Vec2;

class MainMenuTest : public gametest::GameTest {
 protected:
  // A new main menu as the first scene: entered, its entry finished.
  MainMenu* enter() {
    run(MainMenu::createScene());
    return current();
  }
  MainMenu* current() const {
    eng::Stage* stage = running();
    return stage ? dynamic_cast<MainMenu*>(stage->children().front()) : nullptr;
  }
  int effects(const std::string& file) {
    int n = 0;
    for (const AudioCall& c : audio().calls()) n += c.kind == AudioCall::Kind::PlayEffect && c.file == file;
    return n;
  }
  int moreAppsRequests() const {
    return int(std::count_if(traces().begin(), traces().end(), [](const std::string& l) {
      return l.rfind("http GET", 0) == 0 && l.find("/mobileGameAd2.xml") != std::string::npos;
    }));
  }
  eng::Emitter* trail() const { return dynamic_cast<eng::Emitter*>(node("trail")); }
  Vec2 pupil() const { return node("mermaid/lens")->position(); }
};

TEST_F(MainMenuTest, TheCookieNoticeShowsOnFirstRunAndItsOkHidesItForGood) {
  ASSERT_TRUE(store().open(writableDir() + "settings.db"));
  enter();
  EXPECT_TRUE(node("cookiesBg")->visible());
  EXPECT_EQ(node("cookiesBg")->localZOrder(), 2);
  EXPECT_EQ(node("cookieOk")->localZOrder(), 3);
  EXPECT_FLOAT_EQ(node("cookieOk")->scale(), 0.72f);
  // Other buttons work while it shows.
  advance(6);
  tapNode("rateUs");
  advance(0.6);
  EXPECT_TRUE(current()->rateNoReady());
  tapNode("rateusland/no");
  advance(0.6);

  tapNode("cookieOk");
  EXPECT_FALSE(node("cookiesBg")->visible());
  EXPECT_FALSE(node("cookieOk")->visible());
  EXPECT_TRUE(store().getBool(keys::cookiesShow));

  // Quit and start again on the same store file: no notice.
  eng::Engine::instance().reset();
  store().useMemory();
  ASSERT_TRUE(store().open(writableDir() + "settings.db"));
  enter();
  EXPECT_EQ(harness::findNode(running(), "cookiesBg"), nullptr);
  EXPECT_EQ(harness::findNode(running(), "cookieOk"), nullptr);
}

TEST_F(MainMenuTest, OnlyTheFirstVisitOfALaunchAsksForTheMoreAppsFeedAgain) {
  launch();
  EXPECT_EQ(moreAppsRequests(), 1);  // the launch's own request
  advance(4.0);
  ASSERT_NE(current(), nullptr);
  EXPECT_TRUE(store().getBool(keys::dDone));
  EXPECT_EQ(moreAppsRequests(), 2);
  EXPECT_TRUE(traced("host: com/mossberry/coralcarekids/GameActivity.showAd (I)V 1 -> missing"));
  EXPECT_FALSE(store().getBool(keys::internetoff, true));

  current()->runScene(MainMenu::createScene());
  advance(0.6);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(moreAppsRequests(), 2);
}

TEST_F(MainMenuTest, TheTitleDropsInAndRestsTwoSecondsAfterATap) {
  enter();
  EXPECT_EQ(audio().currentMusic(), "bg.mp3");
  EXPECT_EQ(node("exitMenu")->localZOrder(), 30);
  EXPECT_EQ(node("exitMenu")->globalZOrder(), 10);
  eng::Node* text = node("MainScene/title/text");
  EXPECT_GT(text->worldBoundingBox().minY(), 640);  // above the screen
  EXPECT_EQ(node("play")->scale(), 0);

  advance(0.9);
  EXPECT_EQ(effects("sounds/welcome.mp3"), 0);
  advance(0.1);  // 1 s: the title drops, the mermaid swims in, hello
  EXPECT_EQ(effects("sounds/welcome.mp3"), 1);
  advance(1.1);  // 2.1 s: the play button pops up
  EXPECT_GT(node("play")->scale(), 0);
  advance(1);
  EXPECT_EQ(text->worldBoundingBox(), node("MainScene/title")->worldBoundingBox());

  advance(2.2);  // 5.3 s: not yet ready
  tapNode("MainScene/title");
  EXPECT_EQ(effects("welcome.mp3"), 0);
  advance(0.2);  // 5.5 s
  tapNode("MainScene/title");
  EXPECT_EQ(effects("welcome.mp3"), 1);
  advance(1.5);
  tapNode("MainScene/title");  // within 2 s of the first
  EXPECT_EQ(effects("welcome.mp3"), 1);
  advance(0.5);
  tapNode("MainScene/title");
  EXPECT_EQ(effects("welcome.mp3"), 2);
}

TEST_F(MainMenuTest, ThePupilAndTheTrailFollowTheFingerExceptWhileBusy) {
  MainMenu* menu = enter();
  advance(6);
  eng::InputRouter& input = eng::InputRouter::instance();
  const Vec2 rest = pupil();
  EXPECT_FALSE(trail()->active());

  input.injectTouchDown(0, {160, 625});  // up and to the left of the eye
  frames(1);
  EXPECT_LT(pupil().x, rest.x);
  EXPECT_GT(pupil().y, rest.y);
  EXPECT_TRUE(trail()->active());
  EXPECT_EQ(trail()->position(), (Vec2{160, 625}));
  input.injectTouchMove(0, {900, 100});
  frames(1);
  EXPECT_GT(pupil().x, rest.x);
  EXPECT_LT(pupil().y, rest.y);
  EXPECT_EQ(trail()->position(), (Vec2{900, 100}));
  input.injectTouchUp(0, {900, 100});
  frames(1);
  EXPECT_EQ(pupil(), rest);
  EXPECT_FALSE(trail()->active());

  // The rate dialog opening holds the menu busy for 0.5 s: a touch then
  // does nothing at all.
  tapNode("rateUs");
  ASSERT_TRUE(menu->busy());
  clearLog();
  input.injectTouchDown(0, {160, 625});
  frames(1);
  EXPECT_TRUE(logged(" __ 1  __ e = 1"));
  EXPECT_EQ(pupil(), rest);
  EXPECT_FALSE(trail()->active());
  input.injectTouchUp(0, {160, 625});
  advance(0.5);
  EXPECT_FALSE(menu->busy());
}

struct Overlay {
  const char* button;
  const char* key;      // written true by the overlay when it closes
  const char* overlay;  // the overlay's node
  const char* close;    // its close button
  bool closesGate;
};

void PrintTo(const Overlay& o, std::ostream* os) { *os << o.button; }

class MainMenuOverlays : public MainMenuTest, public ::testing::WithParamInterface<Overlay> {};

TEST_P(MainMenuOverlays, OpenAndTheMenuComesBackWithin2sOfTheirClosing) {
  const Overlay o = GetParam();
  MainMenu* menu = enter();
  advance(6);
  store().setBool(o.key, true);  // left over: must not end the wait early
  tapNode(o.button);
  EXPECT_NE(harness::findNode(running(), o.overlay), nullptr);
  EXPECT_EQ(effects("sounds/selection.mp3"), o.closesGate ? 1 : 2);
  EXPECT_FALSE(store().getBool(o.key, true));
  EXPECT_EQ(store().getBool(keys::touchState, true), !o.closesGate);
  EXPECT_TRUE(menu->busy());

  advance(5);
  tapNode("play");  // the menu is held while the overlay is up
  advance(1);
  EXPECT_EQ(screenClass(), "MainMenu");

  tapNode(o.close);
  EXPECT_TRUE(store().getBool(o.key, false));
  advance(2.0);
  EXPECT_FALSE(menu->busy());
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  tapNode("play");
  advance(1.1);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainMenuOverlays,
                         ::testing::Values(Overlay{"policy", keys::privacyload, "nixiePolicy", "nixiePolicy/closeButton", true},
                                           Overlay{"moreGame", keys::MoreAppClick, "GamePlay", "GamePlay/crossbtn", false}),
                         [](const ::testing::TestParamInfo<Overlay>& info) { return info.param.button; });

TEST_F(MainMenuTest, PlayLetsNothingInAndSwitchesHalfASecondLater) {
  enter();
  advance(6);
  tapNode("play");
  EXPECT_EQ(effects("sounds/selection.mp3"), 1);
  EXPECT_FALSE(store().getBool(keys::firstLoad, true));
  // Neither the sound button nor the back key answers any more.
  tap({480, 50});
  eng::InputRouter::instance().injectKeyPress(eng::KeyCode::Back);
  eng::InputRouter::instance().injectKeyRelease(eng::KeyCode::Back);
  EXPECT_TRUE(store().getBool(keys::soundState, true));
  EXPECT_FALSE(store().getBool(keys::exitVisible, false));
  advance(0.3);  // 0.43 s since the tap
  EXPECT_FALSE(eng::Engine::instance().inTransition());
  advance(0.1);
  EXPECT_TRUE(eng::Engine::instance().inTransition());
  EXPECT_EQ(effects("sounds/selection.mp3"), 2);
  advance(0.5);
  EXPECT_EQ(screenClass(), "GamePlaySceneSelection");
}

TEST_F(MainMenuTest, TheRateDialogsYesOpensTheStorePageAndEachButtonKeepsTheOthersFlag) {
  MainMenu* menu = enter();
  advance(6);
  eng::UrlOpener::shared().clearRecord();
  tapNode("rateUs");
  tapNode("rateusland/yes");  // not yet ready: busy for 0.5 s
  EXPECT_TRUE(eng::UrlOpener::shared().opened().empty());
  advance(0.5);
  ASSERT_TRUE(menu->rateYesReady() && menu->rateNoReady());

  tapNode("rateusland/yes");
  const std::vector<std::string> store = {"market://details?id=com.mossberry.coralcarekids"};
  EXPECT_EQ(eng::UrlOpener::shared().opened(), store);
  EXPECT_TRUE(menu->busy());
  EXPECT_FALSE(menu->rateYesReady());
  EXPECT_TRUE(menu->rateNoReady());
  advance(0.5);
  EXPECT_FALSE(menu->busy());
  EXPECT_TRUE(node("rateusland/yes")->worldBoundingBox().minY() > 640);  // the dialog has gone up

  tapNode("rateUs");
  advance(0.5);
  tapNode("rateusland/no");
  EXPECT_FALSE(menu->rateNoReady());
  EXPECT_TRUE(menu->rateYesReady());
  EXPECT_EQ(eng::UrlOpener::shared().opened().size(), 1u);
}

TEST_F(MainMenuTest, EveryPartOfTheOpenDialogsYesAndNoAnswersTheDialogNotTheButtonsBeneath) {
  MainMenu* menu = enter();
  advance(6);  // the buttons are in, play bounces
  eng::UrlOpener::shared().clearRecord();
  std::size_t opened = 0;
  for (const char* button : {"rateusland/yes", "rateusland/no"}) {
    const eng::Rect box = node(button)->worldBoundingBox();
    tapNode("rateUs");
    advance(0.5);
    const eng::Rect shown = node(button)->worldBoundingBox();
    // Each corner of the picture, just inside it.
    for (eng::Vec2 at : {Vec2{shown.minX() + 1, shown.minY() + 1}, Vec2{shown.maxX() - 1, shown.minY() + 1},
                         Vec2{shown.minX() + 1, shown.maxY() - 1}, Vec2{shown.maxX() - 1, shown.maxY() - 1}}) {
      SCOPED_TRACE(std::string(button) + " at " + std::to_string(at.x) + ", " + std::to_string(at.y));
      ASSERT_TRUE(menu->rateYesReady() && menu->rateNoReady());
      tap(at);
      EXPECT_FALSE(store().has(keys::firstLoad)) << "play was touched";
      if (std::string(button) == "rateusland/yes") {
        EXPECT_EQ(eng::UrlOpener::shared().opened().size(), ++opened);
      }
      advance(0.5);
      ASSERT_EQ(screenClass(), "MainMenu");
      tapNode("rateUs");  // open again for the next corner
      advance(0.5);
    }
    tapNode("rateusland/no");
    advance(0.5);
    EXPECT_EQ(node(button)->worldBoundingBox(), box);  // back above the screen
  }
}

}  // namespace
