// Action timing and the semantics screens rely on: when callbacks fire,
// repeat periods, easing end points, and stopping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
namespace act = eng::act;

class Actions : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    stage = eng::Stage::create();
    node = Node::create();
    stage->addChild(node);
    run(stage);
  }
  double now() const { return eng::Engine::instance().time(); }

  eng::Stage* stage = nullptr;
  Node* node = nullptr;
};

TEST_F(Actions, DelayFiresOnTheFrameThatCrossesItsTime) {
  int fired = 0;
  double firedAt = -1;
  node->runAction(act::sequence({act::delay(0.5f), act::call([&] { ++fired; firedAt = now(); })}));
  frames(14);  // 0.4667 s
  EXPECT_EQ(fired, 0);
  frames(1);  // 0.5 s
  EXPECT_EQ(fired, 1);
  EXPECT_NEAR(firedAt, 0.5, 1e-6);
  frames(30);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(node->runningActionCount(), 0u);
}

// Three steps of 0.1 s add up to just under 0.3 s in floating point; a
// 0.3 s delay still ends on the third step, not a step late: alone (it
// leaves the node), and as the period of a forever (which keeps its beat).
TEST_F(Actions, ADelayEndsOnTheStepThatReachesItWithinRounding) {
  eng::Engine& engine = eng::Engine::instance();
  for (const auto& [delay, steps] : {std::pair{0.3f, 3}, {0.6f, 6}, {1.1f, 11}}) {
    SCOPED_TRACE(delay);
    node->runAction(act::delay(delay));
    for (int i = 1; i < steps; ++i) engine.step(0.1f);
    EXPECT_EQ(node->runningActionCount(), 1u);
    engine.step(0.1f);
    EXPECT_EQ(node->runningActionCount(), 0u);
  }
  std::vector<int> beats;
  int step = 0;
  node->runAction(act::forever(act::sequence({act::delay(0.3f), act::call([&] { beats.push_back(step); })})));
  for (step = 1; step <= 12; ++step) engine.step(0.1f);
  EXPECT_EQ(beats, (std::vector<int>{3, 6, 9, 12}));
}

TEST_F(Actions, ForeverKeepsItsPeriodWhenFramesDoNotDivideIt) {
  // A 0.7 s period does not fall on 1/30 s frame boundaries; the time past
  // each round's end must carry into the next round.
  std::vector<double> at;
  node->runAction(act::forever(act::sequence({act::delay(0.7f), act::call([&] { at.push_back(now()); })})));
  advance(7.05);
  ASSERT_EQ(at.size(), 10u);
  for (size_t i = 0; i < at.size(); ++i) {
    // Each call lands on the first frame at or after (i + 1) * 0.7 s.
    EXPECT_GE(at[i] + 1e-6, (i + 1) * 0.7) << i;
    EXPECT_LT(at[i], (i + 1) * 0.7 + harness::kFrame) << i;
  }
}

TEST_F(Actions, MovesScalesAndFadesReachTheirEnds) {
  node->setPosition(0, 0);
  node->runAction(act::together({act::moveTo(1, {100, 50}), act::scaleTo(0.5f, 2), act::fadeTo(1, 0),
                                 act::tintTo(1, {255, 0, 0})}));
  advance(0.5);
  EXPECT_NEAR(node->position().x, 50, 0.01);
  EXPECT_FLOAT_EQ(node->scale(), 2);
  advance(0.5);
  EXPECT_EQ(node->position(), (eng::Vec2{100, 50}));
  EXPECT_EQ(node->opacity(), 0);
  EXPECT_EQ(node->color(), (eng::Color3{255, 0, 0}));
  node->runAction(act::sequence({act::moveBy(0.5f, {-10, 10}), act::scaleBy(0.5f, 0.5f)}));
  advance(1);
  EXPECT_EQ(node->position(), (eng::Vec2{90, 60}));
  EXPECT_FLOAT_EQ(node->scale(), 1);
}

TEST_F(Actions, EveryEasingMapsZeroToZeroAndOneToOne) {
  using eng::Easing;
  for (Easing e : {Easing::Linear, Easing::SineIn, Easing::SineOut, Easing::SineInOut, Easing::QuadIn,
                   Easing::QuadOut, Easing::QuadInOut, Easing::CubicIn, Easing::CubicOut, Easing::CubicInOut,
                   Easing::ExponentialIn, Easing::ExponentialOut, Easing::ExponentialInOut, Easing::BackIn,
                   Easing::BackOut, Easing::BackInOut, Easing::ElasticIn, Easing::ElasticOut,
                   Easing::ElasticInOut, Easing::BounceIn, Easing::BounceOut, Easing::BounceInOut}) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_FLOAT_EQ(eng::ease(e, 0), 0);
    EXPECT_FLOAT_EQ(eng::ease(e, 1), 1);
  }
  // The in-out curves are symmetric about the middle.
  EXPECT_NEAR(eng::ease(Easing::CubicInOut, 0.5f), 0.5f, 1e-6);
  EXPECT_NEAR(eng::ease(Easing::BounceInOut, 0.25f) + eng::ease(Easing::BounceInOut, 0.75f), 1, 1e-5);
  EXPECT_NEAR(eng::ease(Easing::ExponentialInOut, 0.3f) + eng::ease(Easing::ExponentialInOut, 0.7f), 1, 1e-5);
}

TEST_F(Actions, EasedSequenceRunsEachCallbackOnceAndEndsOnItsLastStep) {
  // An eased sequence of delays and scales (a breathing pulse): bounce
  // easing runs time back and forth, but each callback fires once per round
  // and the round ends in the last step's state.
  int calls = 0;
  node->runAction(act::eased(act::sequence({act::delay(0.3f), act::scaleTo(0.3f, 1.1f), act::call([&] { ++calls; }),
                                            act::delay(0.3f), act::scaleTo(0.3f, 1.0f)}),
                             eng::Easing::BounceInOut));
  advance(1.2);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(node->scale(), 1.0f);
}

TEST_F(Actions, RepeatRunsItsBodyExactlyNTimes) {
  int calls = 0;
  node->runAction(act::repeat(act::sequence({act::delay(0.2f), act::call([&] { ++calls; })}), 3));
  advance(0.4);
  EXPECT_EQ(calls, 2);
  advance(2);
  EXPECT_EQ(calls, 3);
}

TEST_F(Actions, StoppingANodesActionsStopsItsPulseAtOnce) {
  node->runAction(act::forever(act::sequence({act::scaleTo(0.3f, 1.1f), act::scaleTo(0.3f, 1.0f)})));
  advance(0.1);
  node->stopAllActions();
  const float scale = node->scale();
  advance(1);
  EXPECT_FLOAT_EQ(node->scale(), scale);
  EXPECT_EQ(node->runningActionCount(), 0u);
}

TEST_F(Actions, ACallbackMayStopItsOwnSequenceOrRemoveItsNode) {
  struct Case {
    const char* what;
    bool removeNode;
  };
  for (Case c : {Case{"stop own sequence", false}, Case{"remove own node", true}}) {
    SCOPED_TRACE(c.what);
    Node* n = Node::create();
    stage->addChild(n);
    int later = 0;
    n->runAction(act::sequence({act::delay(0.1f), act::call([&, n] {
                                  if (c.removeNode) n->removeFromParent();
                                  else n->stopAllActions();
                                }),
                                act::call([&] { ++later; }), act::delay(0.1f), act::call([&] { ++later; })}));
    advance(0.5);
    EXPECT_EQ(later, 0);
  }
}

TEST_F(Actions, ANodeLeavingTheStageNeverRunsItsLaterCallbacks) {
  int fired = 0;
  Node* n = Node::create();
  stage->addChild(n);
  n->runAction(act::sequence({act::delay(1), act::call([&] { ++fired; })}));
  advance(0.5);
  n->removeFromParent();
  advance(1);
  EXPECT_EQ(fired, 0);
}

TEST_F(Actions, ActionsOfANodeOutsideTheStageWaitUntilItEnters) {
  int fired = 0;
  Node* n = Node::create();
  n->retain();
  n->runAction(act::sequence({act::delay(0.5f), act::call([&] { ++fired; })}));
  advance(1);
  EXPECT_EQ(fired, 0);
  stage->addChild(n);
  n->release();
  advance(0.5);
  EXPECT_EQ(fired, 1);
}

TEST_F(Actions, AnActionStartedByACallbackCountsFromThatMoment) {
  double innerAt = -1;
  node->runAction(act::sequence({act::delay(0.2f), act::call([&] {
                                   node->runAction(act::sequence({act::delay(0.2f), act::call([&] { innerAt = now(); })}));
                                 })}));
  advance(1);
  EXPECT_NEAR(innerAt, 0.4, 1e-6);
}

TEST_F(Actions, PausedNodeWaitsAndResumes) {
  int fired = 0;
  node->runAction(act::sequence({act::delay(0.5f), act::call([&] { ++fired; })}));
  node->pause();
  advance(1);
  EXPECT_EQ(fired, 0);
  node->resume();
  advance(0.5);
  EXPECT_EQ(fired, 1);
}

TEST_F(Actions, FadesAndTintsEasedPastTheirEndsStayInRange) {
  // Back and elastic curves run past 0 and 1; opacity and colour must stop
  // at their limits rather than wrap round (a fade-in that overshoots would
  // flash nearly transparent just before it ends).
  using eng::Easing;
  for (Easing e : {Easing::BackOut, Easing::BackIn, Easing::ElasticOut, Easing::ElasticIn, Easing::BackInOut}) {
    SCOPED_TRACE(static_cast<int>(e));
    node->setOpacity(0);
    node->setColor({0, 0, 0});
    node->runAction(act::eased(act::fadeIn(1), e));
    node->runAction(act::eased(act::tintTo(1, {255, 255, 255}), e));
    int lastOpacity = 0, lastRed = 0;
    for (int i = 0; i < 30; ++i) {
      frames(1);
      const int o = node->opacity(), r = node->color().r;
      // Every curve here rises overall; a wrap shows as a jump of more
      // than half the range between two frames.
      EXPECT_LT(std::abs(o - lastOpacity), 128) << "frame " << i;
      EXPECT_LT(std::abs(r - lastRed), 128) << "frame " << i;
      lastOpacity = o;
      lastRed = r;
    }
    EXPECT_EQ(node->opacity(), 255);
    EXPECT_EQ(node->color().r, 255);
  }
}

TEST_F(Actions, ARepeatEasedBelowZeroStaysInItsFirstRound) {
  // Back-in easing runs time backwards for the first half, down to -0.1 of
  // the whole (two rounds of twenty): no round ends there, and a move pulls
  // back like one move of 200 would (to -20).
  int rounds = 0;
  node->setPosition(0, 0);
  node->runAction(act::eased(
      act::repeat(act::sequence({act::moveBy(0.1f, {10, 0}), act::call([&] { ++rounds; })}), 20),
      eng::Easing::BackIn));
  for (int i = 0; i < 30; ++i) {
    frames(1);  // the first second of two, where back-in is below zero
    ASSERT_EQ(rounds, 0) << "frame " << i;
    ASSERT_LE(node->position().x, 0.01f) << "frame " << i;
    ASSERT_GE(node->position().x, -20.5f) << "frame " << i;
  }
  advance(1);
  EXPECT_EQ(rounds, 20);
  EXPECT_NEAR(node->position().x, 200, 0.01);
}

TEST_F(Actions, ASequenceWhoseDelaysAddUpPastItsFloatTotalStillRunsItsLastCall) {
  // 0.5 + 4 + 2 + 0.2 in double is a little more than the float total the
  // sequence lasts, so the closing call lies past its end unless the end
  // finishes every step.
  std::vector<int> calls;
  node->runAction(act::sequence({act::delay(0.5f), act::call([&] { calls.push_back(1); }), act::delay(4),
                                 act::call([&] { calls.push_back(2); }), act::delay(2),
                                 act::call([&] { calls.push_back(3); }), act::delay(0.2f),
                                 act::call([&] { calls.push_back(4); })}));
  advance(6.8);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(node->runningActionCount(), 0u);
}

}  // namespace
