/*
 * Plays the game from a test: it injects touches for one finger and runs frames so that the engine
 * handles them. Nodes are looked up under the stage running at that moment, and their touch points
 * become the coordinates for taps and drags. Setup hooks the engine's trace output into a list
 * that tests can search, and teardown unhooks it. Gestures use up frames themselves, so timed
 * tests have to count those in.
 */
#include "tests/game/game_fixture.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "android/native_entry.h"
#include "engine/action/action.h"
#include "engine/audio/audio.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"
#include "game/activities/common/effects.h"
#include "game/app/stored_keys.h"

namespace gametest {

void GameTest::SetUp() {
  EngineTest::SetUp();
  eng::selectNetworkBackend(eng::NetworkBackend::Null);  // effective before first use
  // Cuts through the first space, so "1.25 http GET x" is kept as "http GET x"; a line without a
  // space stays whole, as npos + 1 wraps to 0.
  eng::setTraceSink([this](const std::string& line) { traces_.push_back(line.substr(line.find(' ') + 1)); });
}

void GameTest::TearDown() {
  // The sink holds `this`, so it must be gone before the fixture is destroyed.
  eng::setTraceSink(nullptr);
  EngineTest::TearDown();
}

void GameTest::launch() {
  Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
  ASSERT_NE(eng::AppBase::current(), nullptr);
  // A failed ASSERT returns from launch() only; the calling test goes on.
  ASSERT_TRUE(eng::AppBase::current()->onLaunched());
}

std::string GameTest::screenClass() const {
  eng::Stage* stage = eng::Engine::instance().runningStage();
  if (!stage) return "";
  for (eng::Node* c : stage->children())
    if (dynamic_cast<eng::Screen*>(c)) return c->className();
  return "";
}

bool GameTest::traced(const std::string& line) const {
  return std::find(traces_.begin(), traces_.end(), line) != traces_.end();
}

void GameTest::expectLitterStillInTheHand(eng::Node* layer, Music& sound, const std::array<const char*, 4>& items) {
  struct Pick {
    int after;     // frames from the release to the pick-up
    double holds;  // seconds it is held
  };
  const Pick picks[4] = {{1, 0.8}, {3, 0.8}, {5, 0.8}, {1, 0}};
  eng::InputRouter& input = eng::InputRouter::instance();
  const eng::Vec2 bin = eng::touchPointOf(*node("binBack"));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(std::string(items[k]) + " picked up " + std::to_string(picks[k].after) + " frames after the release");
    eng::Node* litter = node(items[k]);
    const eng::Vec2 p = eng::touchPointOf(*litter);
    // Must not be 0, so a piece may not start on the bin. With p 30 right of and 40 above it, len
    // is 50 and awayFromBin(80) adds (48, 64) to p.
    const float len = std::hypot(p.x - bin.x, p.y - bin.y);
    auto awayFromBin = [&](float by) { return eng::Vec2{p.x + (p.x - bin.x) / len * by, p.y + (p.y - bin.y) / len * by}; };
    const eng::Vec2 finger = awayFromBin(120);
    drag(p, awayFromBin(80), 1);
    frames(picks[k].after - 1);  // the release took a frame already
    // Read again, because the drag has moved the piece away from p.
    input.injectTouchDown(0, eng::touchPointOf(*litter));
    frames(1);
    input.injectTouchMove(0, finger);
    frames(1);
    advance(picks[k].holds);
    EXPECT_TRUE(litter->visible());
    EXPECT_NEAR(litter->position().x, finger.x, 1e-3) << "under the finger";
    EXPECT_NEAR(litter->position().y, finger.y, 1e-3);
    EXPECT_EQ(litter->runningActionCount(), 0u) << "moved or pulsed in the hand";
    // The reference pulse starts 0.2 s from the frame the release is seen in.
    eng::Node* reference = eng::Node::create();
    reference->setScale(litter->scale());
    layer->addChild(reference);
    // Queued before the touch-up is injected, so both are first seen in the same frame and the
    // scales can be compared exactly.
    reference->runAction(eng::act::sequence(
        {eng::act::delay(0.2f), eng::act::call([&sound, reference] { activity::pulse(sound, reference); })}));
    input.injectTouchUp(0, finger);
    // At 6 frames to 0.2 s this watches 1.5 s; an early pulse fails as well as a late one.
    for (int f = 1; f <= 45; ++f) {
      frames(1);
      if (litter->scale() != reference->scale()) {
        ADD_FAILURE() << "frame " << f << " after the release: scale " << litter->scale() << ", a pulse from 0.2 s "
                      << reference->scale();
        break;
      }
    }
    reference->removeFromParent();
  }
}

eng::Node* GameTest::node(const std::string& path) const {
  std::string error;
  eng::Node* found = eng::findNodeByPath(eng::Engine::instance().runningStage(), path, &error);
  if (!found) throw MissingNode("no node " + path + ": " + error);
  return found;
}

void GameTest::tap(eng::Vec2 at) {
  eng::InputRouter& input = eng::InputRouter::instance();
  input.injectTouchDown(0, at);
  frames(1);
  input.injectTouchUp(0, at);
  frames(1);
}

void GameTest::tapNode(const std::string& path) {
  if (eng::Node* n = node(path)) tap(eng::touchPointOf(*n));
}

void GameTest::drag(eng::Vec2 from, eng::Vec2 to, int steps) {
  eng::InputRouter& input = eng::InputRouter::instance();
  input.injectTouchDown(0, from);
  frames(1);
  for (int i = 1; i <= steps; ++i) {
    // Four steps from x 100 to 300 give 150, 200, 250 and 300; the whole drag takes steps + 2
    // frames.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    input.injectTouchMove(0, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    frames(1);
  }
  input.injectTouchUp(0, to);
  frames(1);
}

void GameTest::closeBigBanner() {
  // Touches during a scene switch reach nobody: let the fade end first.
  for (int i = 0; i < 60 && eng::Engine::instance().inTransition(); ++i) frames(1);
  // The banner's close button comes into view during "ShowAdd" (0.5 s), so
  // a banner built just now needs that long first.
  eng::Node* cross = node("BigBannerPromotion/cross");
  if (!cross) return;
  if (!cross->visibleInTree() || cross->scale() < 0.5f) advance(0.6);
  tap(eng::touchPointOf(*cross));
  // The default is false, so a flag never written fails too.
  EXPECT_TRUE(store().getBool(keys::BigBannerCross, false)) << "the big banner's close button did not close it";
  advance(2.1);
}

}  // namespace gametest
