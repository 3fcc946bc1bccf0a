// The window's mouse as fingers: the left button is one finger, the right
// button pins a second one that stays down until the next right press or
// until the left finger lifts; through them a person at the desktop passes
// the grown-up check that needs two stars held together.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "desktop/mouse_fingers.h"
#include "engine/core/engine.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/promotion/parental_gate.h"
#include "tests/harness/harness.h"

namespace {

using desktop::MouseFingers;
using eng::Vec2;

SDL_Event button(Uint32 type, Uint8 which, Vec2 at, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.which = mouse;
  e.button.x = int(at.x);
  e.button.y = int(at.y);
  return e;
}
// The colour of one pixel of an RGBA picture.
eng::Color4 pixel(const eng::Image& picture, Vec2 at) {
  const SDL_Surface* s = picture.surface();
  const auto* p = static_cast<const unsigned char*>(s->pixels) + int(at.y) * s->pitch + int(at.x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

SDL_Event press(Uint8 which, Vec2 at, Uint32 mouse = 0) { return button(SDL_MOUSEBUTTONDOWN, which, at, mouse); }
SDL_Event release(Uint8 which, Vec2 at) { return button(SDL_MOUSEBUTTONUP, which, at); }
SDL_Event motion(Vec2 at, Uint32 mouse = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = mouse;
  e.motion.x = int(at.x);
  e.motion.y = int(at.y);
  return e;
}

class MouseFingersTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    run(eng::Stage::create());
    frames(1);
  }
  MouseFingers mouse;
};

// Each touch event as "PHASE ID@X,Y ..." in view pixels.
TEST_F(MouseFingersTest, TheLeftButtonIsOneFingerAndTheRightOnePinsASecond) {
  std::vector<std::string> seen;
  auto* all = eng::TouchAllAtOnceListener::create();
  auto record = [&seen](const char* phase) {
    return [&seen, phase](const std::vector<eng::Touch>& touches) {
      std::string line = phase;
      for (const eng::Touch& t : touches)
        line += " " + std::to_string(t.id()) + "@" + std::to_string(int(t.viewLocation().x)) + "," +
                std::to_string(int(t.viewLocation().y));
      seen.push_back(line);
    };
  };
  all->onBegan = record("began");
  all->onMoved = record("moved");
  all->onEnded = record("ended");
  all->onCancelled = record("cancelled");
  eng::InputRouter::instance().addFixed(all, 0);

  const Vec2 a{100, 200}, b{700, 300}, c{720, 310};
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::vector<std::string> touches;
    bool pinnedAfter;
  };
  const std::vector<Case> cases = {
      {"left press, move, release",
       {press(SDL_BUTTON_LEFT, b), motion(c), release(SDL_BUTTON_LEFT, c)},
       {"began 0@700,300", "moved 0@720,310", "ended 0@720,310"},
       false},
      {"moves with no button down, other buttons, a right release",
       {motion(a), press(SDL_BUTTON_MIDDLE, a), release(SDL_BUTTON_MIDDLE, a), release(SDL_BUTTON_RIGHT, a),
        release(SDL_BUTTON_LEFT, a)},
       {},
       false},
      {"mouse events made from a touch screen",
       {press(SDL_BUTTON_LEFT, a, SDL_TOUCH_MOUSEID), press(SDL_BUTTON_RIGHT, a, SDL_TOUCH_MOUSEID),
        motion(b, SDL_TOUCH_MOUSEID), release(SDL_BUTTON_LEFT, b)},
       {},
       false},
      {"a second right press lifts the pin where it was put",
       {press(SDL_BUTTON_RIGHT, a), release(SDL_BUTTON_RIGHT, a), motion(b), press(SDL_BUTTON_RIGHT, b)},
       {"began 1@100,200", "ended 1@100,200"},
       false},
      {"the pin stays while the left finger acts and lifts with it",
       {press(SDL_BUTTON_RIGHT, a), release(SDL_BUTTON_RIGHT, a), press(SDL_BUTTON_LEFT, b), motion(c),
        release(SDL_BUTTON_LEFT, c)},
       {"began 1@100,200", "began 0@700,300", "moved 0@720,310", "ended 0@720,310 1@100,200"},
       false},
      {"a pin put down while the left button is held",
       {press(SDL_BUTTON_LEFT, b), press(SDL_BUTTON_RIGHT, b), motion(c)},
       {"began 0@700,300", "began 1@700,300", "moved 0@720,310"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(eng::InputRouter::instance().touchesDown(), 0u);
    mouse = MouseFingers();
    seen.clear();
    for (const SDL_Event& e : k.events) mouse.handle(e);
    EXPECT_EQ(seen, k.touches);
    EXPECT_EQ(mouse.pinned().has_value(), k.pinnedAfter);
  }
}

// The grown-up check by mouse: right-click one star, hold the left button
// on the other. Held for 2 s the link opens; let go early, or with the pin
// lifted by a second right press, it does not, and the check stays.
TEST_F(MouseFingersTest, TheMousePassesTheGrownUpCheckOnlyWithBothStarsHeldLongEnough) {
  const Vec2 left = eng::Engine::instance().designToView({150, 280});
  const Vec2 right = eng::Engine::instance().designToView({810, 280});
  struct Case {
    const char* what;
    double holdSeconds;
    bool liftPinFirst;
    bool opens;
  };
  const Case cases[] = {
      {"held 2.1 s", 2.1, false, true},
      {"let go after 1.5 s", 1.5, false, false},
      {"pin lifted by a second right press", 2.1, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    mouse = MouseFingers();
    bool opened = false;
    ParentalGate* gate = ParentalGate::ask("https://example.org/privacy", [&opened] { opened = true; });
    ASSERT_NE(gate, nullptr);
    frames(1);
    mouse.handle(press(SDL_BUTTON_RIGHT, left));
    mouse.handle(release(SDL_BUTTON_RIGHT, left));
    frames(1);
    if (k.liftPinFirst) mouse.handle(press(SDL_BUTTON_RIGHT, right));
    mouse.handle(press(SDL_BUTTON_LEFT, right));
    advance(k.holdSeconds);
    mouse.handle(release(SDL_BUTTON_LEFT, right));
    frames(2);
    EXPECT_EQ(opened, k.opens);
    EXPECT_EQ(harness::findNode(running(), "parentalGate") != nullptr, !k.opens);
    // A check left showing is closed by the back key before the next case.
    eng::InputRouter::instance().injectKeyRelease(eng::KeyCode::Back);
    frames(2);
    ASSERT_EQ(harness::findNode(running(), "parentalGate"), nullptr);
  }
}

// The pinned finger's mark is drawn over the frame the window shows, and
// a capture of that frame holds only the game's picture.
TEST_F(MouseFingersTest, ThePinsMarkShowsInTheWindowButNotInCaptures) {
  auto device = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "test");
  ASSERT_TRUE(device);
  eng::FrameRenderer renderer(*device);
  renderer.setOverlay([this](eng::Canvas& canvas) { mouse.drawMark(canvas); });
  const Vec2 at{300, 200}, rim{300, 186}, disc{308, 200};
  const eng::Color4 black{0, 0, 0, 255}, dark{20, 40, 90, 255}, white{255, 255, 255, 255};

  renderer.renderFrame();
  auto frame = device->readFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(pixel(*frame, at), black);

  mouse.handle(press(SDL_BUTTON_RIGHT, at));
  renderer.requestCapture("pinned.png", nullptr);
  renderer.renderFrame();
  frame = device->readFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(pixel(*frame, at), dark);
  EXPECT_EQ(pixel(*frame, rim), dark);
  EXPECT_EQ(pixel(*frame, disc), white);
  auto captured = eng::Image::decode(writableDir() + "pinned.png");
  ASSERT_TRUE(captured);
  EXPECT_EQ(pixel(*captured, at), black);

  mouse.handle(press(SDL_BUTTON_RIGHT, at));
  renderer.renderFrame();
  frame = device->readFrame();
  EXPECT_EQ(pixel(*frame, at), black);
}

}  // namespace
