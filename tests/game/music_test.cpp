// The sound switch, the touch gate, the node effects and the eye mover.
#include <gtest/gtest.h>

#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/ui/button_menu.h"
#include "engine/ui/picture_button.h"
#include "game/app/music.h"
#include "game/app/stored_keys.h"
#include "tests/game/game_fixture.h"

namespace {

using eng::AudioCall;
using eng::Vec2;

class SoundScreen : public eng::Screen, public Music {
 public:
  static SoundScreen* create() { return eng::makeObject<SoundScreen>(); }
};

class MusicTest : public gametest::GameTest {
 protected:
  // A running screen with the sound button at (480, 50), built with the
  // store as it is now.
  SoundScreen* screen() {
    if (!screen_) {
      eng::Stage* stage = eng::Stage::create();
      screen_ = SoundScreen::create();
      stage->addChild(screen_);
      run(stage);
      screen_->addSoundButton(480, 50, screen_);
    }
    return screen_;
  }
  std::string buttonPicture() { return screen()->soundButton()->normalPicture()->file(); }
  void press() {
    eng::InputRouter::instance().injectTouchDown(1, {480, 50});
    frames(1);
    eng::InputRouter::instance().injectTouchUp(1, {480, 50});
    frames(1);
  }
  int count(AudioCall::Kind kind, const std::string& file = "") {
    int n = 0;
    for (const AudioCall& c : audio().calls()) n += c.kind == kind && (file.empty() || c.file == file);
    return n;
  }

 private:
  SoundScreen* screen_ = nullptr;
};

TEST_F(MusicTest, AFreshInstallStartsWithTheSoundOn) {
  SoundScreen* s = screen();
  EXPECT_TRUE(s->soundOn());
  EXPECT_EQ(buttonPicture(), "soundOn.png");
  EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
  s->playbackGroundMusic("bg.mp3");
  EXPECT_EQ(audio().currentMusic(), "bg.mp3");
  EXPECT_TRUE(logged("sound is on?? 1"));
}

TEST_F(MusicTest, SwitchingOffSilencesTheMusicAndOnAsksForItAgain) {
  SoundScreen* s = screen();
  s->playbackGroundMusic("bg.mp3");
  press();
  EXPECT_FALSE(s->soundOn());
  EXPECT_FALSE(store().getBool(keys::soundState, true));
  EXPECT_EQ(audio().currentMusic(), "bg.mp3");  // still playing...
  EXPECT_FLOAT_EQ(audio().musicVolume(), 0.0f);  // ...silently
  EXPECT_EQ(buttonPicture(), "soundOff.png");
  EXPECT_TRUE(logged("sound off call"));
  EXPECT_TRUE(logged("is touch :: 1"));

  // Effects play whatever the switch says.
  EXPECT_NE(s->playEffect("sounds/selection.mp3"), 0u);
  EXPECT_EQ(count(AudioCall::Kind::PlayEffect, "sounds/selection.mp3"), 1);

  advance(0.5);
  press();
  EXPECT_TRUE(s->soundOn());
  EXPECT_TRUE(store().getBool(keys::soundState, false));
  EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
  EXPECT_EQ(count(AudioCall::Kind::PlayMusic, "bg.mp3"), 2);
  EXPECT_EQ(buttonPicture(), "soundOn.png");
  EXPECT_TRUE(logged("sound on call"));
}

TEST_F(MusicTest, AClosedGatePlaysThePressAnimationAndChangesNothing) {
  SoundScreen* s = screen();
  s->disableSceneTouch();
  EXPECT_FALSE(s->isSceneTouchEnable());
  s->toggleSound();
  advance(0.2);
  EXPECT_NEAR(s->soundButton()->scale(), 0.8f, 1e-3);  // pressed in...
  advance(0.2);
  EXPECT_NEAR(s->soundButton()->scale(), 1.0f, 1e-3);  // ...and back
  EXPECT_TRUE(s->soundOn());
  EXPECT_EQ(buttonPicture(), "soundOn.png");
  EXPECT_FALSE(store().has(keys::soundState));
  EXPECT_TRUE(logged("is touch :: 0"));
}

TEST_F(MusicTest, AStoredSwitchIsAppliedByEveryNewScreen) {
  store().setBool(keys::soundState, false);
  SoundScreen* s = screen();
  EXPECT_FALSE(s->soundOn());
  EXPECT_FLOAT_EQ(audio().musicVolume(), 0.0f);
  EXPECT_EQ(buttonPicture(), "soundOff.png");
  s->playbackGroundMusic("bg.mp3");
  EXPECT_EQ(count(AudioCall::Kind::PlayMusic), 0);
  EXPECT_TRUE(logged("sound is on?? 0"));
}

TEST_F(MusicTest, TheSoundButtonHidesAndShowsOnlyOnceItExists) {
  SoundScreen bare;
  bare.hideSoundBtn();  // no button yet: nothing happens
  bare.showSoundBtn();
  SoundScreen* s = screen();
  s->hideSoundBtn();
  auto* menu = dynamic_cast<eng::ButtonMenu*>(s->soundButton()->parent());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->visible());
  press();
  EXPECT_TRUE(s->soundOn());  // a hidden button does not switch
  s->showSoundBtn();
  EXPECT_TRUE(menu->visible() && menu->enabled());
}

TEST_F(MusicTest, QuadrantsAreStrictAndTestedInOrder) {
  Music m;
  const struct {
    Vec2 a, b;
    int q;
  } cases[] = {
      {{0, 0}, {1, 1}, 1},  {{0, 0}, {-1, 1}, 2}, {{0, 0}, {-1, -1}, 3}, {{0, 0}, {1, -1}, 4},
      {{0, 0}, {0, 5}, 0},  {{0, 0}, {5, 0}, 0},  {{3, 3}, {3, 3}, 0},   {{2, 7}, {2, -1}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(m.getQuardent(c.a, c.b), c.q) << c.b.x << "," << c.b.y;
}

class EyeMover : public MusicTest {
 protected:
  // A pupil directly on the screen. Its reference point is its position
  // taken through its own transform: (400, 200) for a pupil at (200, 100).
  eng::Node* pupil(Vec2 at) {
    eng::Node* p = eng::Node::create();
    p->setPosition(at);
    screen()->addChild(p);
    return p;
  }
};

TEST_F(EyeMover, TurnsThePupilTowardsTheFinger) {
  Music m;
  const Vec2 rest{200, 100};
  const struct {
    Vec2 target, expected;
  } cases[] = {
      // x = 200 + 6 (tx - 400) / 560, y = 100 + 6 (ty - 200) / 440
      {{680, 420}, {203, 103}},                  // up and right
      {{960, 640}, {206, 106}},                  // the far corner: the whole distance
      {{120, 420}, {197, 103}},                  // up and left
      {{120, 0}, {197, 100 - 6 * 200.0f / 440}},  // down and left
      {{960, 0}, {206, 100 - 6 * 200.0f / 440}},  // down and right
  };
  for (const auto& c : cases) {
    eng::Node* p = pupil(rest);
    m.iMover(6, p, rest, c.target);
    EXPECT_NEAR(p->position().x, c.expected.x, 1e-4) << c.target.x << "," << c.target.y;
    EXPECT_NEAR(p->position().y, c.expected.y, 1e-4) << c.target.x << "," << c.target.y;
  }
  EXPECT_TRUE(logged("eye position  = 400.000000,200.000000"));
  for (const char* q : {"1", "2", "3", "4"}) EXPECT_TRUE(logged(q)) << q;
}

TEST_F(EyeMover, StaysPutOnItsOwnRowOrColumnAndOnTheDesignEdge) {
  Music m;
  const Vec2 rest{200, 100};
  eng::Node* p = pupil(rest);
  m.iMover(6, p, rest, {680, 420});
  ASSERT_EQ(p->position(), (Vec2{203, 103}));
  // The reference point is now (406, 206): a finger level with it leaves
  // the pupil where it is.
  m.iMover(6, p, rest, {900, 206});
  EXPECT_EQ(p->position(), (Vec2{203, 103}));
  m.iMover(6, p, rest, {406, 20});
  EXPECT_EQ(p->position(), (Vec2{203, 103}));
  EXPECT_TRUE(logged("0"));

  // A reference point on the right (x 960) or top (y 640) edge would divide
  // by zero: the pupil stays too.
  for (Vec2 at : {Vec2{480, 100}, Vec2{300, 320}}) {
    eng::Node* q = pupil(at);
    m.iMover(6, q, at, {10, 10});
    EXPECT_EQ(q->position(), at);
  }
}

TEST_F(EyeMover, StopsThePupilsOwnActions) {
  Music m;
  eng::Node* p = pupil({200, 100});
  m.shakeNodeEase(p, 0, -5, 0.5f);
  advance(0.2);
  m.iMover(6, p, {200, 100}, {580, 370});
  const Vec2 after = p->position();
  advance(1);
  EXPECT_EQ(p->position(), after);
}

TEST_F(MusicTest, PulseAndShakeRepeatWithTheirPeriods) {
  SoundScreen* s = screen();
  eng::Node* n = eng::Node::create();
  s->addChild(n);
  s->scaleUpDown(n, 0.3f, 1.1f, 1.0f);
  advance(1.2);  // one whole round: back at 1.0
  EXPECT_NEAR(n->scale(), 1.0f, 1e-4);
  advance(0.6);  // half way: at the first target
  EXPECT_NEAR(n->scale(), 1.1f, 1e-4);
  n->stopAllActions();

  eng::Node* hand = eng::Node::create();
  hand->setPosition(100, 100);
  s->addChild(hand);
  s->shakeNodeEase(hand, 0, -5, 0.5f);
  // The exponential curve starts with a step of 2^-10, so a new round is a
  // few thousandths past its start on its first frame.
  advance(0.5);
  EXPECT_NEAR(hand->position().y, 95, 0.01);
  advance(0.5);
  EXPECT_NEAR(hand->position().y, 100, 0.01);
}

}  // namespace
