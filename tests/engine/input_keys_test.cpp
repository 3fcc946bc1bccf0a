// Keys and the accelerometer: codes and names, priority order, listeners the
// engine keeps through removeAll, and an owner that removes its fixed-priority
// listener when it goes (the exit menu's pattern).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::InputRouter;
using eng::KeyCode;

// Feeds synthetic key and acceleration events to the input router and compares what the listeners
// logged with an exact list. The fixture runs an empty stage, so that a listener tied to a node
// has a running stage to belong to, and makes key listeners that write into one shared log. Such a
// listener hears nothing until a test registers it, under a fixed priority or for a node. The log
// keeps the order of the calls, so one comparison checks both who heard an event and in which
// order.
class KeyInput : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    stage = eng::Stage::create();
    run(stage);
  }
  // Returns a listener that is not registered yet. Its handlers copy the name but reach the log
  // through this, so they must not run after the fixture is gone.
  eng::KeyListener* listen(const std::string& name) {
    auto* l = eng::KeyListener::create();
    l->onPressed = [this, name](KeyCode k) { events.push_back(name + ":down:" + eng::keyName(k)); };
    l->onReleased = [this, name](KeyCode k) { events.push_back(name + ":up:" + eng::keyName(k)); };
    return l;
  }
  static InputRouter& router() { return InputRouter::instance(); }

  eng::Stage* stage = nullptr;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(KeyInput, NamesAndCodes) {
  struct Case {
    const char* name;
    KeyCode code;
    const char* canonical;
  };
  // Two names lead to one code, so the way back is not always the same: "escape" gives
  // KeyCode::Back, whose name is "back". The match is exact, which makes "Back" and "f01" unknown.
  const Case cases[] = {
      {"back", KeyCode::Back, "back"},   {"escape", KeyCode::Back, "back"},  {"backspace", KeyCode::Backspace, "backspace"},
      {"a", KeyCode::A, "a"},            {"z", KeyCode::Z, "z"},             {"0", KeyCode::Num0, "0"},
      {"f1", KeyCode::F1, "f1"},         {"f12", KeyCode::F12, "f12"},       {"enter", KeyCode::Enter, "enter"},
      {"f13", KeyCode::Unknown, "unknown"}, {"f01", KeyCode::Unknown, "unknown"}, {"Back", KeyCode::Unknown, "unknown"},
      {"", KeyCode::Unknown, "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng::keyFromName(c.name), c.code) << c.name;
    EXPECT_EQ(eng::keyName(c.code), c.canonical) << c.name;
  }
  EXPECT_NE(KeyCode::Back, KeyCode::Backspace);
}

TEST_F(KeyInput, PressAndReleaseReachListenersInPriorityOrder) {
  eng::Node* node = eng::Node::create();
  stage->addChild(node);
  // Registration order differs from call order here: -2 runs ahead of the node's listener although
  // it is added last, and 3 runs after it.
  router().addFixed(listen("fixed3"), 3);
  router().addForNode(listen("node"), node);
  router().addFixed(listen("fixed-2"), -2);

  router().injectKeyPress(KeyCode::Backspace);
  router().injectKeyRelease(KeyCode::Back);
  EXPECT_EQ(events, (Events{"fixed-2:down:backspace", "node:down:backspace", "fixed3:down:backspace",
                            "fixed-2:up:back", "node:up:back", "fixed3:up:back"}));
}

// An owner like the exit menu: registers a fixed-priority key listener and
// removes it when it is destroyed, whether or not the screen has removed
// every listener before.
struct KeyOwner {
  explicit KeyOwner(std::vector<std::string>& events) {
    auto* l = eng::KeyListener::create();
    // Reads serial through this at the time of the event, so the listener must leave the router
    // before the owner's memory goes.
    l->onReleased = [this, &events](KeyCode) { events.push_back("owner" + std::to_string(serial)); };
    id = InputRouter::instance().addFixed(l, 3);
  }
  // After removeAll the router no longer holds this id, so remove has to accept an id that is
  // already gone.
  ~KeyOwner() { InputRouter::instance().remove(id); }
  int serial = 1;
  eng::ListenerId id = 0;
};

TEST_F(KeyInput, AnOwnerRemovesItsFixedListenerSoNoneOutlivesIt) {
  for (bool removeAllFirst : {false, true}) {
    events.clear();
    auto owner = std::make_unique<KeyOwner>(events);
    router().injectKeyRelease(KeyCode::Back);
    EXPECT_EQ(events, (Events{"owner1"}));
    if (removeAllFirst) router().removeAll();
    owner.reset();
    EXPECT_EQ(router().listenerCount(), 0u);
    // A listener that survived its owner would add a second entry here.
    router().injectKeyRelease(KeyCode::Back);
    EXPECT_EQ(events, (Events{"owner1"})) << removeAllFirst;
  }
}

TEST_F(KeyInput, RemoveAllKeepsTheEnginesOwnListenersAndResetDropsThem) {
  auto* mine = listen("engine");
  mine->setEngineOwned(true);
  router().addFixed(mine, 0);
  router().addFixed(listen("game"), 1);
  router().removeAll();
  router().injectKeyRelease(KeyCode::A);
  EXPECT_EQ(events, (Events{"engine:up:a"}));
  eng::Engine::instance().reset();
  EXPECT_EQ(router().listenerCount(), 0u);
}

TEST_F(KeyInput, AccelerationReachesListenersOnlyWhileTheSwitchIsOn) {
  std::vector<double> seen;
  auto* l = eng::AccelerationListener::create();
  l->onAcceleration = [&](const eng::Acceleration& a) { seen.push_back(a.x); };
  router().addFixed(l, 1);
  // The switch is still off, so 0.1 is dropped and not kept for delivery once it is turned on.
  router().accelerated({0.1, 0, 0, 0});
  router().setAccelerometerEnabled(true);
  router().accelerated({0.2, 0, 0, 0});
  router().setAccelerometerEnabled(false);
  router().accelerated({0.3, 0, 0, 0});
  EXPECT_EQ(seen, (std::vector<double>{0.2}));
}

}  // namespace
