// The snapshot popup on a bare screen: its build, the capture and its
// callback, and the save and cross buttons tested on every touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/timeline.h"
#include "game/activities/common/snapshot_popup.h"
#include "game/ads/load_ad.h"
#include "game/app/stored_keys.h"
#include "tests/game/game_fixture.h"

namespace {

using Hit = activity::SnapshotPopup::Hit;

class PopupScreen : public eng::Screen, public loadAd {
 public:
  static PopupScreen* create() { return eng::makeObject<PopupScreen>(); }
  activity::SnapshotPopup popup;
  int shown = 0;   // calls of the scene's "show the buttons"
  int hidden = 0;  // calls of the scene's "hide the buttons"
  int captures = 0;
  bool lastSucceeded = false;
};

class Snapshot : public gametest::GameTest {
 protected:
  PopupScreen* start(bool pauseAtFrameZero) {
    eng::Stage* stage = eng::Stage::create();
    screen = PopupScreen::create();
    stage->addChild(screen);
    run(stage);
    PopupScreen* s = screen;
    screen->popup.build(screen, *screen, pauseAtFrameZero, [s] { ++s->shown; });
    frames(1);
    return screen;
  }
  void capture() {
    PopupScreen* s = screen;
    screen->popup.startCapture([s] { ++s->hidden; }, [s](bool ok, const std::string& path) {
      ++s->captures;
      s->lastSucceeded = ok;
      s->popup.onCaptured(ok, path);
    });
  }
  // The centre of a popup button in GL (design) space.
  static eng::Vec2 centre(eng::Node* n) { return n->worldBoundingBox().center(); }
  bool frameOnScreen() const {
    const eng::Rect r = screen->popup.popup()->child("frame")->worldBoundingBox();
    return r.minX() >= 0 && r.maxX() <= 960 && r.minY() >= 0 && r.maxY() <= 640;
  }
  int effects(const std::string& file) const {
    const auto& calls = eng::RecordingAudio::shared()->calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const eng::AudioCall& c) {
      return c.kind == eng::AudioCall::Kind::PlayEffect && c.file == file;
    }));
  }

  PopupScreen* screen = nullptr;
};

TEST_F(Snapshot, BuildsOffScreenAboveTheSceneWithTheTimelinePausedOnlyWhenAsked) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused at frame 0" : "not paused");
    std::vector<eng::TimelineCall> calls;
    eng::Timeline::setObserver([&](const eng::TimelineCall& c) { calls.push_back(c); });
    start(paused);
    eng::Timeline::setObserver(nullptr);
    activity::SnapshotPopup& p = screen->popup;
    // The popup's own timeline is sent to frame 0 and paused only when asked,
    // and nothing plays on it.
    int pauses = 0;
    for (const eng::TimelineCall& c : calls) {
      if (c.file != p.timeline()->file()) continue;
      EXPECT_EQ(c.kind, eng::TimelineCall::Kind::GotoAndPause) << c.animation;
      EXPECT_EQ(c.frame, 0);
      ++pauses;
    }
    EXPECT_EQ(pauses, paused ? 1 : 0);
    EXPECT_EQ(p.popup()->parent(), screen);
    EXPECT_EQ(p.popup()->localZOrder(), 3);
    EXPECT_EQ(p.saveButton()->globalZOrder(), 1.0f);
    EXPECT_EQ(p.crossButton()->globalZOrder(), 1.0f);
    EXPECT_EQ(p.picture()->name(), "pic");
    EXPECT_FALSE(frameOnScreen());
    // Below the screen, none of its pictures is decoded yet.
    const std::vector<eng::Node*> pictures = {p.popup()->child("frame"), p.picture(), p.saveButton(), p.crossButton()};
    for (eng::Node* n : pictures) EXPECT_TRUE(static_cast<eng::Picture*>(n)->undecoded()) << n->name();
    EXPECT_FALSE(p.timeline()->playing());
    EXPECT_EQ(p.timeline()->currentFrame(), 0);
    // At rest no touch on the screen reaches either button.
    int hits = 0;
    for (float x = 0; x <= 960; x += 10)
      for (float y = 0; y <= 640; y += 10) hits += p.touch({x, y}) != Hit::None;
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(screen->shown, 0);
  }
}

TEST_F(Snapshot, ACaptureClosesTheGateSlidesThePopupInWithTheNewPictureAndReopensTheGateAfterThreeAndAHalfSeconds) {
  start(false);
  capture();
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  EXPECT_EQ(effects("sounds/camera.mp3"), 1);
  EXPECT_EQ(effects("sounds/completion.mp3"), 1);
  EXPECT_EQ(screen->hidden, 1);
  frames(2);
  ASSERT_EQ(screen->captures, 1);
  EXPECT_TRUE(screen->lastSucceeded);
  EXPECT_EQ(screen->popup.timeline()->currentAnimation(), "snap");
  const auto first = screen->popup.picture()->image();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), eng::Size(960, 640));  // the whole screen, shown at half scale
  advance(3.4);
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  EXPECT_TRUE(frameOnScreen());
  advance(0.2);
  EXPECT_TRUE(store().getBool(keys::touchState, false));

  // A second capture reads the new file, not the cached first picture; the
  // frame it draws shows the popup, so the popup's own pictures are decoded.
  capture();
  frames(2);
  ASSERT_EQ(screen->captures, 2);
  EXPECT_NE(screen->popup.picture()->image(), first);
  for (eng::Node* n : {screen->popup.popup()->child("frame"), screen->popup.saveButton()})
    EXPECT_NE(static_cast<eng::Picture*>(n)->image(), nullptr) << n->name();
}

TEST_F(Snapshot, AFailedCaptureLeavesThePopupOutAndReopensTheGateAfterAFifthOfASecond) {
  start(false);
  store().setBool(keys::touchState, false);
  screen->popup.onCaptured(false, writableDir() + "GalleryImageName.png");
  EXPECT_TRUE(loggedContaining("snapshot: capture into"));
  advance(0.1);
  EXPECT_FALSE(store().getBool(keys::touchState, true));
  advance(0.15);
  EXPECT_TRUE(store().getBool(keys::touchState, false));
  EXPECT_EQ(screen->popup.timeline()->currentAnimation(), "");
  EXPECT_FALSE(frameOnScreen());
  EXPECT_EQ(screen->shown, 0);
}

TEST_F(Snapshot, SaveAndCrossActOnATapInTheFrameAndSlideThePopupOut) {
  struct Case {
    const char* button;
    Hit hit;
  };
  for (const Case& c : {Case{"save", Hit::Save}, Case{"cross", Hit::Cross}}) {
    SCOPED_TRACE(c.button);
    start(false);
    activity::SnapshotPopup& p = screen->popup;
    p.timeline()->play("snap", false);
    advance(0.5);
    ASSERT_TRUE(frameOnScreen());
    eng::Node* button = c.hit == Hit::Save ? p.saveButton() : p.crossButton();
    // Just outside the button's box: nothing.
    const eng::Rect box = button->worldBoundingBox();
    EXPECT_EQ(p.touch({box.maxX() + 1, box.center().y}), Hit::None);
    EXPECT_EQ(p.touch(centre(button)), c.hit);
    EXPECT_EQ(screen->shown, 1);
    EXPECT_EQ(p.timeline()->currentAnimation(), "snapOut");
    if (c.hit == Hit::Cross) {
      // The press feedback plays while the popup slides out.
      advance(0.2);
      EXPECT_EQ(p.crossButton()->color(), (eng::Color3{190, 190, 190}));
      EXPECT_NEAR(p.crossButton()->scale(), 1.0f, 1e-4);
      advance(0.2);
      EXPECT_EQ(p.crossButton()->color(), (eng::Color3{255, 255, 255}));
      EXPECT_NEAR(p.crossButton()->scale(), 1.2f, 1e-4);
    } else {
      EXPECT_EQ(p.crossButton()->color(), (eng::Color3{255, 255, 255}));
    }
    advance(1.0);
    EXPECT_FALSE(frameOnScreen());
    // No sound of its own: the save sound is the dress-up scene's.
    EXPECT_EQ(effects("sounds/save.mp3"), 0);
  }
}

}  // namespace
