// Touch routing: claiming, swallowing, the order of one-by-one and
// multi-touch listeners, drawing-order and fixed priority, which nodes hear,
// changes made by handlers, the view-to-design mapping, and stage switches.
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/input/input_router.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::InputRouter;
using eng::Node;
using eng::Touch;
using eng::TouchAllAtOnceListener;
using eng::TouchOneByOneListener;
using eng::Vec2;

class TouchRouting : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    stage = eng::Stage::create();
    run(stage);
  }

  Node* addNode(Node* parent, const std::string& name, int localZ = 0) {
    Node* n = Node::create();
    n->setName(name);
    n->setContentSize({960, 640});
    parent->addChild(n, localZ);
    return n;
  }

  // A one-by-one listener on `node` that writes "name:phase" to the log.
  TouchOneByOneListener* oneByOne(Node* node, const std::string& name, bool claim, bool swallow = false) {
    auto* l = TouchOneByOneListener::create();
    l->setSwallowTouches(swallow);
    l->onBegan = [this, name, claim](const Touch&) {
      events.push_back(name + ":began");
      return claim;
    };
    l->onMoved = [this, name](const Touch&) { events.push_back(name + ":moved"); };
    l->onEnded = [this, name](const Touch&) { events.push_back(name + ":ended"); };
    l->onCancelled = [this, name](const Touch&) { events.push_back(name + ":cancelled"); };
    if (node) router().addForNode(l, node);
    return l;
  }

  TouchAllAtOnceListener* allAtOnce(Node* node, const std::string& name) {
    auto* l = TouchAllAtOnceListener::create();
    auto record = [this, name](const char* phase) {
      return [this, name, phase](const std::vector<Touch>&) { events.push_back(name + ":" + phase); };
    };
    l->onBegan = record("began");
    l->onMoved = record("moved");
    l->onEnded = record("ended");
    l->onCancelled = record("cancelled");
    if (node) router().addForNode(l, node);
    return l;
  }

  // Down, move and up of one finger at the centre of the screen.
  void gesture(int id = 1) {
    router().injectTouchDown(id, {480, 320});
    router().injectTouchMove(id, {490, 330});
    router().injectTouchUp(id, {500, 340});
  }

  static InputRouter& router() { return InputRouter::instance(); }

  eng::Stage* stage = nullptr;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(TouchRouting, OnlyAClaimedTouchGoesOnToMovedEndedAndCancelled) {
  Node* top = addNode(stage, "top", 1);
  Node* bottom = addNode(stage, "bottom", 0);
  oneByOne(top, "claims", true);
  oneByOne(bottom, "declines", false);

  gesture(1);
  EXPECT_EQ(events, (Events{"claims:began", "declines:began", "claims:moved", "claims:ended"}));
  EXPECT_EQ(router().touchesDown(), 0u);

  events.clear();
  router().injectTouchDown(2, {10, 10});
  router().injectTouchCancel(2, {10, 10});
  EXPECT_EQ(events, (Events{"claims:began", "declines:began", "claims:cancelled"}));

  // Moves and ends of a touch that never began reach nobody.
  events.clear();
  router().injectTouchMove(7, {1, 1});
  router().injectTouchUp(7, {1, 1});
  EXPECT_TRUE(events.empty());
}

TEST_F(TouchRouting, SwallowingHoldsBackLowerListenersOnlyForAClaimedTouch) {
  struct Case {
    bool swallow, claim;
    Events expected;
  };
  const Case cases[] = {
      {true, true, {"upper:began", "upper:moved", "upper:ended"}},
      {true, false, {"upper:began", "lower:began", "lower:moved", "lower:ended"}},
      {false, true, {"upper:began", "lower:began", "upper:moved", "lower:moved", "upper:ended", "lower:ended"}},
  };
  for (const Case& c : cases) {
    router().removeAll();
    events.clear();
    Node* upper = addNode(stage, "upper", 2);
    Node* lower = addNode(stage, "lower", 1);
    oneByOne(upper, "upper", c.claim, c.swallow);
    oneByOne(lower, "lower", true);
    gesture();
    EXPECT_EQ(events, c.expected) << "swallow " << c.swallow << " claim " << c.claim;
  }
}

// The big banner (a multi-touch listener on an overlay over the screen) hears
// every touch and the swallowing, claiming screen underneath gets it too;
// a multi-touch listener under the screen is not held back either.
TEST_F(TouchRouting, MultiTouchListenersHearTouchesThatASwallowingListenerClaimed) {
  Node* screen = addNode(stage, "screen", 0);
  Node* banner = addNode(screen, "banner", 31);
  Node* under = addNode(stage, "under", -1);
  oneByOne(screen, "screen", true, true);
  allAtOnce(banner, "banner");
  allAtOnce(under, "under");

  gesture();
  EXPECT_EQ(events, (Events{"banner:began", "screen:began", "under:began", "banner:moved", "screen:moved",
                            "under:moved", "banner:ended", "screen:ended", "under:ended"}));
}

// A screen's handler that leaves (removes every listener) does so after the
// banner over it has heard the touch.
TEST_F(TouchRouting, TheBannerHearsTheTouchOnWhichTheScreenRemovesAllListeners) {
  Node* screen = addNode(stage, "screen", 0);
  Node* banner = addNode(screen, "banner", 31);
  allAtOnce(banner, "banner");
  auto* l = oneByOne(screen, "screen", false, true);
  l->onBegan = [this](const Touch&) {
    events.push_back("screen:began");
    router().removeAll();
    return false;
  };
  gesture();
  EXPECT_EQ(events, (Events{"banner:began", "screen:began"}));
  EXPECT_EQ(router().listenerCount(), 0u);
}

TEST_F(TouchRouting, ListenersAreCalledByDrawingOrderThenByFixedPriority) {
  // Tree order of the stage: stage, a, e, e1, b1, b, b2, c. Global z-order
  // puts c (-1) at the bottom and e with its child e1 (5) on top.
  Node* a = addNode(stage, "a", 0);
  Node* b = addNode(stage, "b", 1);
  Node* b1 = addNode(b, "b1", -1);
  Node* b2 = addNode(b, "b2", 0);
  Node* c = addNode(stage, "c", 5);
  c->setGlobalZOrder(-1);
  Node* e = addNode(a, "e", 0);
  e->setGlobalZOrder(5);
  Node* e1 = addNode(e, "e1", 0);
  for (Node* n : {static_cast<Node*>(stage), a, b, b1, b2, c, e, e1}) allAtOnce(n, n->name().empty() ? "stage" : n->name());
  auto fixed = [&](int priority, const std::string& name) { router().addFixed(allAtOnce(nullptr, name), priority); };
  fixed(2, "fixed2");
  fixed(-1, "fixed-1");
  fixed(1, "fixed1");
  fixed(0, "fixed0");
  // A second listener on the same node comes after the first.
  allAtOnce(b, "b-second");

  router().injectTouchDown(1, {1, 1});
  EXPECT_EQ(events, (Events{"fixed-1:began", "e1:began", "e:began", "b2:began", "b:began", "b-second:began",
                            "b1:began", "a:began", "stage:began", "c:began", "fixed0:began", "fixed1:began",
                            "fixed2:began"}));

  // The order follows changes of z-order at the next event.
  events.clear();
  a->setLocalZOrder(3);
  router().injectTouchUp(1, {1, 1});
  ASSERT_GE(events.size(), 6u);
  EXPECT_EQ(events[3], "a:ended");
}

TEST_F(TouchRouting, NodesOutsideTheRunningStageOrPausedHearNothing) {
  Node* loose = Node::create();  // never added
  eng::Stage* other = eng::Stage::create();  // not running
  Node* inOther = addNode(other, "inOther");
  Node* detached = addNode(stage, "detached");
  Node* paused = addNode(stage, "paused");
  Node* live = addNode(stage, "live");
  oneByOne(loose, "loose", true);
  oneByOne(inOther, "inOther", true);
  oneByOne(detached, "detached", true);
  oneByOne(paused, "paused", true);
  oneByOne(live, "live", true);
  Node* keep = detached;
  keep->retain();
  detached->removeFromParent(false);  // kept, listeners stay
  paused->pause();

  router().injectTouchDown(1, {5, 5});
  router().injectTouchUp(1, {5, 5});
  EXPECT_EQ(events, (Events{"live:began", "live:ended"}));

  // Back in the running stage and resumed, they hear again.
  events.clear();
  stage->addChild(keep);
  keep->release();
  paused->resume();
  router().injectTouchDown(2, {5, 5});
  EXPECT_EQ(events, (Events{"detached:began", "live:began", "paused:began"}));
  router().injectTouchUp(2, {5, 5});
}

// A claimer that goes quiet with the finger down (paused, taken off the
// stage and kept, disabled) gets one cancel at the touch's next event and
// nothing more of it; the others go on, and a new touch reaches it again.
TEST_F(TouchRouting, AClaimerThatGoesQuietMidTouchGetsACancelAndLosesTheTouch) {
  struct Case {
    const char* what;
    std::function<void(Node*, TouchOneByOneListener*)> quiet, wake;
  };
  const std::vector<Case> cases = {
      {"paused", [](Node* n, TouchOneByOneListener*) { n->pause(); },
       [](Node* n, TouchOneByOneListener*) { n->resume(); }},
      {"off the stage",
       [](Node* n, TouchOneByOneListener*) {
         n->retain();
         n->removeFromParent(false);
       },
       [this](Node* n, TouchOneByOneListener*) {
         stage->addChild(n);
         n->release();
       }},
      {"disabled", [](Node*, TouchOneByOneListener* l) { l->setEnabled(false); },
       [](Node*, TouchOneByOneListener* l) { l->setEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    Node* quiet = addNode(stage, "quiet", 1);
    Node* other = addNode(stage, "other", 0);
    TouchOneByOneListener* l = oneByOne(quiet, "quiet", true);
    oneByOne(other, "other", true);
    router().injectTouchDown(1, {5, 5});
    c.quiet(quiet, l);
    router().injectTouchMove(1, {6, 6});
    c.wake(quiet, l);
    router().injectTouchMove(1, {7, 7});
    router().injectTouchUp(1, {7, 7});
    EXPECT_EQ(events, (Events{"quiet:began", "other:began", "quiet:cancelled", "other:moved", "other:moved",
                              "other:ended"}));
    events.clear();
    router().injectTouchDown(2, {5, 5});
    router().injectTouchUp(2, {5, 5});
    EXPECT_EQ(events, (Events{"quiet:began", "other:began", "quiet:ended", "other:ended"}));
    quiet->removeFromParent();
    other->removeFromParent();
  }
}

TEST_F(TouchRouting, CleanupAndDestructionRemoveANodesListeners) {
  Node* cleaned = addNode(stage, "cleaned");
  Node* parent = addNode(stage, "parent");
  Node* child = addNode(parent, "child");
  oneByOne(cleaned, "cleaned", true);
  oneByOne(child, "child", true);
  const eng::ListenerId never = router().addForNode(oneByOne(nullptr, "never", true), Node::create());
  EXPECT_EQ(router().listenerCount(), 3u);

  cleaned->removeFromParent(true);
  EXPECT_EQ(router().listenerCount(), 2u);
  parent->removeFromParent(false);  // no cleanup: destroyed at the end of the frame
  EXPECT_EQ(router().listenerCount(), 2u);
  frames(1);  // the pool frees the loose node and the detached parent with its child
  EXPECT_EQ(router().listenerCount(), 0u);
  EXPECT_FALSE(router().isRegistered(never));
}

TEST_F(TouchRouting, RemovingAllListenersInsideAHandlerIsSafe) {
  Node* top = addNode(stage, "top", 2);
  Node* bottom = addNode(stage, "bottom", 1);
  auto* remover = oneByOne(top, "remover", true);
  remover->onBegan = [this](const Touch&) {
    events.push_back("remover:began");
    router().removeAll();
    // Registered during the event: hears from the next event on.
    router().addFixed(allAtOnce(nullptr, "late"), 1);
    return true;
  };
  oneByOne(bottom, "bottom", true);
  auto* engineOwn = allAtOnce(nullptr, "engine");
  engineOwn->setEngineOwned(true);
  router().addFixed(engineOwn, 5);

  gesture();
  EXPECT_EQ(events, (Events{"remover:began", "engine:began", "late:moved", "engine:moved", "late:ended",
                            "engine:ended"}));
  EXPECT_EQ(router().listenerCount(), 2u);
}

TEST_F(TouchRouting, DestroyingANodeInsideItsListenerIsSafe) {
  for (bool cleanup : {true, false}) {
    events.clear();
    Node* doomed = addNode(stage, "doomed");
    auto* l = oneByOne(doomed, "doomed", true);
    l->onBegan = [this, doomed, cleanup](const Touch&) {
      events.push_back("doomed:began");
      doomed->removeFromParent(cleanup);  // the last reference: destroyed here
      return true;
    };
    oneByOne(addNode(stage, "below", -1), "below", true);
    frames(1);  // the release pool lets go: the stage holds the only reference
    gesture();
    EXPECT_EQ(events, (Events{"doomed:began", "below:began", "below:moved", "below:ended"})) << cleanup;
    router().removeAll();
  }
}

TEST_F(TouchRouting, AHandlerMayReplaceItselfWhileItRuns) {
  // A screen that reacts to the first touch only swaps its handlers from
  // inside them; the running handler's captures must outlive the swap.
  Node* n = addNode(stage, "screen");
  auto* one = oneByOne(n, "one", true);
  const std::string name = "first touch, a name long enough to live on the heap";
  one->onBegan = [this, one, name](const Touch&) {
    one->onBegan = [this](const Touch&) {
      events.push_back("later:began");
      return true;
    };
    events.push_back(name);
    return true;
  };
  auto* all = allAtOnce(n, "all");
  all->onEnded = [this, all, name](const std::vector<Touch>&) {
    all->onEnded = nullptr;
    events.push_back(name + " ended");
  };
  gesture(1);
  gesture(2);
  // One node: its listeners in registration order.
  EXPECT_EQ(events, (Events{name, "all:began", "one:moved", "all:moved", "one:ended", name + " ended", "later:began",
                            "all:began", "one:moved", "all:moved", "one:ended"}));
}

TEST_F(TouchRouting, AStretchedFrameMapsViewPointsToDesignPoints) {
  eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{1280, 720}));
  Node* node = addNode(stage, "node");
  node->setPosition(100, 100);
  node->setScale(2);
  std::vector<Touch> seen;
  auto* l = allAtOnce(node, "node");
  l->onBegan = l->onMoved = [&](const std::vector<Touch>& t) { seen.push_back(t.at(0)); };

  struct Case {
    Vec2 view, design;
  };
  const Case cases[] = {
      {{0, 0}, {0, 640}}, {{1280, 720}, {960, 0}}, {{640, 360}, {480, 320}}, {{320, 180}, {240, 480}},
  };
  for (const Case& c : cases) {
    seen.clear();
    router().touchesBegan({{1, c.view}});
    router().touchesMoved({{1, {c.view.x + 4, c.view.y + 9}}});
    router().touchesEnded({{1, {c.view.x + 4, c.view.y + 9}}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0].location().x, c.design.x);
    EXPECT_FLOAT_EQ(seen[0].location().y, c.design.y);
    EXPECT_EQ(seen[0].viewLocation(), c.view);
    // 4 x 9 view pixels are 3 x 8 design pixels, y flipped.
    EXPECT_NEAR(seen[1].location().x, c.design.x + 3, 1e-3);
    EXPECT_NEAR(seen[1].location().y, c.design.y - 8, 1e-3);
    EXPECT_EQ(seen[1].previousLocation(), seen[0].location());
    EXPECT_EQ(seen[1].startLocation(), seen[0].location());
    // In the node's space: minus its position, halved by its scale.
    const Vec2 inNode = seen[0].locationIn(*node);
    EXPECT_NEAR(inNode.x, (c.design.x - 100) / 2, 1e-3);
    EXPECT_NEAR(inNode.y, (c.design.y - 100) / 2, 1e-3);
  }

  // Injection at a design point arrives as the view point the window would send.
  seen.clear();
  router().injectTouchDown(2, {480, 320});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0].viewLocation().x, 640, 1e-3);
  EXPECT_NEAR(seen[0].viewLocation().y, 360, 1e-3);
  EXPECT_NEAR(seen[0].location().x, 480, 1e-3);
  EXPECT_NEAR(seen[0].location().y, 320, 1e-3);
}

TEST_F(TouchRouting, InputDuringAFadeIsDroppedAndTouchesDoNotOutliveTheirStage) {
  router().addFixed(oneByOne(nullptr, "fixed", true), 1);
  router().addFixed(allAtOnce(nullptr, "watch"), 1);
  auto* keys = eng::KeyListener::create();
  keys->onReleased = [this](eng::KeyCode) { events.push_back("key"); };
  router().addFixed(keys, 1);

  router().injectTouchDown(1, {10, 10});  // before the switch; held still through the fade
  eng::Engine::instance().replaceStage(eng::Stage::create(), 0.5f);
  EXPECT_TRUE(eng::Engine::instance().inTransition());
  router().injectTouchDown(2, {20, 20});  // during the fade
  router().injectKeyRelease(eng::KeyCode::Back);
  frames(3);
  router().injectTouchMove(2, {21, 21});
  EXPECT_EQ(events, (Events{"fixed:began", "watch:began"}));

  advance(0.5);
  ASSERT_FALSE(eng::Engine::instance().inTransition());
  // After the fade the touches of the old stage still reach nobody...
  router().injectTouchMove(1, {12, 12});
  router().injectTouchUp(1, {12, 12});
  router().injectTouchUp(2, {21, 21});
  EXPECT_EQ(events, (Events{"fixed:began", "watch:began"}));
  EXPECT_EQ(router().touchesDown(), 0u);
  // ...and new input does.
  events.clear();
  router().injectTouchDown(3, {30, 30});
  router().injectTouchUp(3, {30, 30});
  router().injectKeyRelease(eng::KeyCode::Back);
  EXPECT_EQ(events, (Events{"fixed:began", "watch:began", "fixed:ended", "watch:ended", "key"}));
}

TEST_F(TouchRouting, ATouchThatBeginsAgainCancelsTheEarlierOne) {
  oneByOne(addNode(stage, "node"), "node", true);
  router().injectTouchDown(1, {10, 10});
  router().injectTouchDown(1, {20, 20});
  router().injectTouchUp(1, {20, 20});
  EXPECT_EQ(events, (Events{"node:began", "node:cancelled", "node:began", "node:ended"}));
  EXPECT_TRUE(loggedContaining("touch 1 began again"));
}

}  // namespace
