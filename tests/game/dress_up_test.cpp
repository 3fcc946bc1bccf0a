// The dress-up scene: the whole activity through injected touches, the
// snapshot capture, and the cases where a touch must do nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <filesystem>
#include <utility>
#include <string>

#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "engine/ui/picture_button.h"
#include "engine/scenefile/timeline.h"
#include "game/app/stored_keys.h"
#include "game/completion/level_up.h"
#include "game/screens/selection_scene.h"
#include "tests/game/dress_up_fixture.h"

namespace {

using gametest::DressUpTest;

const std::string kCapture = "GalleryImageName.png";

// The colour of a pixel of a decoded picture (x, y from the top left).
SDL_Color pixel(const eng::Image& image, int x, int y) {
  const SDL_Surface* s = image.surface();
  const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::shared_ptr<eng::Image> decodeCapture(const std::string& dir) { return eng::Image::decode(dir + kCapture); }

std::string picture(const eng::Node* n) { return static_cast<const eng::Picture*>(n)->file(); }

// --- the whole activity --------------------------------------------------------------

TEST_F(DressUpTest, APlaythroughDressesWritesFeedsAndEndsOnLevelFourWithoutNext) {
  useGamePaths();
  // From the selection screen's fourth button.
  run(GamePlaySceneSelection::createScene());
  frames(1);
  closeBigBanner();
  tapNode("btn4");
  advance(0.6);
  ASSERT_NE(scene(), nullptr);
  GamePlayScenceDressUp* s = scene();

  // Inert until the big banner closes, then the first panel comes in.
  tapNode("btn0");
  EXPECT_FALSE(s->trayOpen());
  closeBigBanner();
  advance(2.6);
  EXPECT_TRUE(s->categoryEnabled(0));
  EXPECT_TRUE(s->panelButtonEnabled(1));
  EXPECT_FALSE(s->doneEnabled());

  // Every category at least once, on both panels; the second top replaces the first.
  dress(0, 1);
  EXPECT_EQ(picture(s->wornPart(0)), "MerMaidDressUp/Applieditem1/2.png");
  EXPECT_TRUE(s->doneEnabled());
  EXPECT_TRUE(node("donebtn")->visible());
  dress(1, 4);
  dress(2, 2);
  dress(3, 5);
  dress(4, 0);
  dress(5, 3);
  dress(6, 1);
  dress(0, 3);
  EXPECT_EQ(picture(s->wornPart(0)), "MerMaidDressUp/Applieditem1/4.png");
  EXPECT_EQ(picture(s->wornPart(1)), "MerMaidDressUp/Applieditem2/5.png");
  EXPECT_EQ(picture(s->wornPart(2)), "MerMaidDressUp/Applieditem3/3.png");
  EXPECT_EQ(picture(s->wornPart(3)), "MerMaidDressUp/Applieditem4/6.png");
  EXPECT_EQ(picture(s->wornPart(4)), "MerMaidDressUp/Applieditem5/1.png");
  EXPECT_EQ(picture(s->wornPart(5)), "MerMaidDressUp/Applieditem6/4.png");
  EXPECT_EQ(picture(s->wornPart(6)), "MerMaidDressUp/Applieditem7/2.png");
  for (int c = 0; c < 7; ++c) EXPECT_TRUE(s->wornPart(c)->visible()) << c;

  // A snapshot: the popup comes up with the captured frame, save takes it away.
  tapNode("cameraButton");
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  frames(2);
  ASSERT_TRUE(std::filesystem::exists(writableDir() + kCapture));
  EXPECT_EQ(s->snapshot().picture()->image()->path(), writableDir() + kCapture);
  EXPECT_FALSE(node("homeButton")->visible());
  advance(3.6);
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  tapNode("frame/save");
  EXPECT_TRUE(node("homeButton")->visible());
  EXPECT_TRUE(node("ButtonBg1")->visible());
  EXPECT_TRUE(timesPlayed("sounds/save.mp3") == 1);
  advance(1);

  // Done: the wardrobe goes, the letter comes, three strokes write it.
  finishDressing();
  EXPECT_FALSE(s->doneEnabled());
  for (int c = 0; c < 7; ++c) EXPECT_FALSE(s->categoryEnabled(c)) << c;
  EXPECT_TRUE(s->penEnabled());
  EXPECT_EQ(node("letterBg")->opacity(), 255);
  writeLetter();
  EXPECT_EQ(s->penStrokes(), 2);
  EXPECT_EQ(node("letterBg")->opacity(), 0);
  for (const char* line : {"line0", "line1", "line2"}) EXPECT_FLOAT_EQ(node(line)->scaleX(), 1) << line;

  // The seven foods, each armed by the one before.
  for (int f = 0; f < 7; ++f) {
    ASSERT_TRUE(s->foodReady(f)) << f;
    for (int g = f + 1; g < 7; ++g) EXPECT_FALSE(s->foodReady(g)) << f << " " << g;
    feed(f);
    EXPECT_FALSE(node("item" + std::to_string(f))->visible()) << f;
  }

  // Level 4, without a next button; the scene's own buttons shrunk away.
  LevelUp* done = dynamic_cast<LevelUp*>(s->child("levelUp"));
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->activity(), 4);
  EXPECT_EQ(done->localZOrder(), 20);
  if (eng::Node* next = harness::findNode(done, "next_btn")) {
    EXPECT_FALSE(next->visible());
    EXPECT_EQ(next->scale(), 0);
  }
  for (const char* b : {"homeButton", "nextButton", "cameraButton"}) EXPECT_EQ(node(b)->scale(), 0) << b;
  EXPECT_TRUE(timesPlayed("sounds/star-particles-2.mp3") == 1);

  // Its replay (scene number 4) starts the activity again from the opening.
  advance(1.5);
  tapNode("levelUp/replay");
  advance(0.6);
  ASSERT_NE(scene(), nullptr);
  EXPECT_NE(scene(), s);
  EXPECT_FALSE(scene()->doneEnabled());
}

// --- the snapshot ------------------------------------------------------------------------

TEST_F(DressUpTest, ASecondCaptureFromTheHiddenCameraShowsTheNewFrameWithThePopupInIt) {
  start();
  GamePlayScenceDressUp* s = scene();
  const eng::Vec2 camera = at("cameraButton");
  tap(camera);
  frames(1);
  const std::shared_ptr<eng::Image> first = decodeCapture(writableDir());
  ASSERT_NE(first, nullptr);
  const std::shared_ptr<eng::Image> shownFirst = s->snapshot().picture()->image();
  EXPECT_EQ(s->snapshot().timeline()->currentAnimation(), "snap");
  advance(3.3);
  EXPECT_FALSE(store().getBool(keys::touchState, true));  // closed for 3.5 s after the capture
  tap(camera);
  EXPECT_EQ(timesPlayed("sounds/camera.mp3"), 1);
  advance(0.3);

  // The popup is up, the camera hidden; a tap on its place captures again.
  EXPECT_FALSE(node("cameraButton")->visible());
  tap(camera);
  EXPECT_EQ(timesPlayed("sounds/camera.mp3"), 2);
  frames(1);
  const std::shared_ptr<eng::Image> second = decodeCapture(writableDir());
  ASSERT_NE(second, nullptr);
  const std::shared_ptr<eng::Image> shown = s->snapshot().picture()->image();
  ASSERT_NE(shown, shownFirst);
  for (auto [x, y] : {std::pair{200, 310}, {480, 320}, {40, 600}, {900, 100}}) {
    const SDL_Color a = pixel(*shown, x, y), b = pixel(*second, x, y);
    EXPECT_EQ((std::array{a.r, a.g, a.b}), (std::array{b.r, b.g, b.b})) << x << "," << y;
  }
  // The popup's frame (its band at the left, 30 px in) is in the second
  // picture only: the first was taken with the popup below the screen.
  const SDL_Color band = pixel(*second, 200, 310), before = pixel(*first, 200, 310);
  EXPECT_EQ((std::array{band.r, band.g, band.b}), (std::array<Uint8, 3>{240, 200, 120}));
  EXPECT_NE((std::array{before.r, before.g, before.b}), (std::array<Uint8, 3>{240, 200, 120}));
}

TEST_F(DressUpTest, AFailedCaptureReopensTheGateAfterAFifthOfASecondAndLeavesTheButtonsHidden) {
  start();
  GamePlayScenceDressUp* s = scene();
  // The capture cannot write its file: a directory stands where its
  // temporary file would go.
  std::filesystem::create_directories(writableDir() + kCapture + ".part/x");
  tapNode("cameraButton");  // the callback has run by the end of the tap
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  advance(0.1);
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  advance(0.1);
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  EXPECT_FALSE(std::filesystem::exists(writableDir() + kCapture));
  EXPECT_TRUE(loggedContaining("snapshot: capture into"));
  EXPECT_EQ(s->snapshot().timeline()->currentAnimation(), "");  // "snap" never played
  for (const char* n : {"homeButton", "cameraButton", "nextButton", "ButtonBg1", "ButtonBg2", "GirlBtn1", "GirlBtn2"})
    EXPECT_FALSE(node(n)->visible()) << n;
  EXPECT_FALSE(s->soundButton()->parent()->visible());
  advance(5);
  EXPECT_FALSE(node("homeButton")->visible());
}

// --- dressing ------------------------------------------------------------------------------

TEST_F(DressUpTest, ADropOnAnotherCategorysTargetWearsNothingAndLettingGoHidesThePicture) {
  start();
  GamePlayScenceDressUp* s = scene();
  tapNode("btn0");
  ASSERT_TRUE(s->trayOpen());
  // A top carried over the friend's eyes and let go there.
  drag(at("tray0_2"), at("applyitem5"));
  EXPECT_EQ(picture(s->wornPart(0)), "MerMaidDressUp/Applieditem1/1.png");
  EXPECT_EQ(picture(s->wornPart(5)), "MerMaidDressUp/Applieditem6/1.png");
  EXPECT_FALSE(s->itemHeld());
  EXPECT_FALSE(node("itemMove")->visible());
  EXPECT_FALSE(node("grid")->visible());  // the tray stays closed
  EXPECT_FALSE(s->trayOpen());
  EXPECT_FALSE(s->doneEnabled());
  EXPECT_EQ(timesPlayed("sounds/Dressmove.mp3"), 0);
}

TEST_F(DressUpTest, TheTailPiecesChangeWithTheTail) {
  start();
  GamePlayScenceDressUp* s = scene();
  for (int k : {2, 5}) {
    dress(1, k);
    EXPECT_EQ(picture(s->wornPart(1)), "MerMaidDressUp/Applieditem2/" + std::to_string(k + 1) + ".png");
    for (int j = 0; j < 8; ++j)
      EXPECT_EQ(s->tailPart(j)->file(),
                "MerMaidDressUp/Tail/" + std::to_string(k + 1) + "/" + std::to_string(j + 1) + ".png")
          << k << " " << j;
  }
  dress(0, 1);  // another category leaves the tail alone
  EXPECT_EQ(s->tailPart(7)->file(), "MerMaidDressUp/Tail/6/8.png");
}

TEST_F(DressUpTest, DoneWaitsForTheFirstItemAndClosesAnOpenTray) {
  start();
  GamePlayScenceDressUp* s = scene();
  tapNode("donebtn");  // hidden and not yet enabled
  advance(7);
  EXPECT_FALSE(s->penEnabled());
  EXPECT_EQ(node("letterBg")->opacity(), 0);

  // A touch that opens a category is not claimed: it drags nothing.
  drag(at("btn1"), at("applyitem1"));
  EXPECT_TRUE(s->trayOpen());
  EXPECT_FALSE(s->itemHeld());
  // The page buttons turn the page even with the tray hidden.
  dress(1, 0);
  ASSERT_FALSE(node("grid")->visible());
  tapNode("girdbtn1");
  EXPECT_EQ(s->trayPage(), 1);
  EXPECT_TRUE(s->trayPicture(1, 1, 0)->visible());
  EXPECT_FALSE(node("grid")->visible());

  // Done with a category open: the tray closes with the wardrobe, and its
  // pictures' places do nothing in the letter.
  tapNode("btn2");
  ASSERT_TRUE(s->trayOpen());
  finishDressing();
  EXPECT_FALSE(s->trayOpen());
  EXPECT_FALSE(node("grid")->visible());
  drag(at("tray2_0"), at("applyitem2"));
  EXPECT_FALSE(s->itemHeld());
  EXPECT_FALSE(s->wornPart(2)->visible());
  EXPECT_FALSE(s->doneEnabled());
}

// Touches while the scene runs one of its own sequences do nothing, the
// buttons included; each sequence ends by letting them through again.
TEST_F(DressUpTest, TouchesDuringTheScenesOwnAnimationsDoNothing) {
  start();
  GamePlayScenceDressUp* s = scene();
  tapNode("GirlBtn2");  // the friend's panel comes in: 2 s
  advance(1.5);
  tapNode("btn4");
  tapNode("cameraButton");
  EXPECT_FALSE(s->trayOpen());
  EXPECT_EQ(timesPlayed("sounds/camera.mp3"), 0);
  advance(0.5);
  tapNode("btn4");
  EXPECT_TRUE(s->trayOpen());

  drag(at("tray4_0"), at("applyitem4"));  // worn: 1 s
  advance(0.5);
  tapNode("btn5");
  EXPECT_FALSE(s->trayOpen());
  advance(0.6);
  tapNode("btn5");
  EXPECT_TRUE(s->trayOpen());

  tapNode("donebtn");  // the letter comes: 6 s
  advance(5.5);
  tapNode("homeButton");
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  EXPECT_FALSE(s->penEnabled());
  advance(0.6);
  EXPECT_TRUE(s->penEnabled());
  writeLetter();

  // A food let go short of its mouth goes back and blocks touches for 0.5 s;
  // it stays ready and can be picked up again.
  const eng::Vec2 rest = node("item0")->position();
  drag(at("item0"), {600, 500});
  advance(0.4);
  EXPECT_EQ(node("item0")->position(), rest);
  tapNode("homeButton");
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  advance(0.2);
  EXPECT_TRUE(s->foodReady(0));
  feed(0);
  EXPECT_FALSE(s->foodReady(0));
  EXPECT_TRUE(s->foodReady(1));
}

TEST_F(DressUpTest, HomeLeavesForTheMainMenuAndMoreGamesKeepsTheSceneInert) {
  start();
  GamePlayScenceDressUp* s = scene();
  tapNode("moreGame");
  EXPECT_TRUE(s->promotionBusy());
  EXPECT_FALSE(store().getBool(keys::MoreAppClick, true));
  EXPECT_NE(s->child("GamePlay"), nullptr);
  tapNode("btn0");
  EXPECT_FALSE(s->trayOpen());
  advance(0.6);
  tapNode("GamePlay/crossbtn");
  EXPECT_TRUE(store().getBool(keys::MoreAppClick, false));
  advance(2.1);
  EXPECT_FALSE(s->promotionBusy());
  tapNode("btn0");
  EXPECT_TRUE(s->trayOpen());

  tapNode("homeButton");
  EXPECT_EQ(store().getInt(keys::HandPointerPosition), 1);
  EXPECT_TRUE(eng::Engine::instance().inTransition());
  advance(1);
  EXPECT_EQ(screenClass(), "MainMenu");
}

}  // namespace
