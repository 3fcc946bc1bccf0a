// A sequence runs every step by its end, even when its steps' durations do
// not add up exactly in float (0.2 s steps are the common case).
#include <gtest/gtest.h>

#include <vector>

#include "engine/action/action.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

namespace act = eng::act;

class SequenceEnd : public harness::EngineTest {};

TEST_F(SequenceEnd, TrailingCallbacksRunWhenTheDurationsDoNotSumExactly) {
  eng::Stage* stage = eng::Stage::create();
  eng::Node* node = eng::Node::create();
  stage->addChild(node);
  run(stage);
  struct Case {
    std::vector<float> delays;
  };
  for (const Case& c : {Case{{0.2f, 2, 3, 1}}, Case{{0.1f, 0.2f}}, Case{{0.2f, 0.5f, 3.333f, 1}}, Case{{9, 6, 1}}}) {
    int calls = 0;
    std::vector<eng::FiniteAction*> steps;
    for (float d : c.delays) {
      steps.push_back(act::delay(d));
      steps.push_back(act::call([&calls] { ++calls; }));
    }
    node->runAction(act::sequence(steps));
    advance(20);
    EXPECT_EQ(calls, static_cast<int>(c.delays.size())) << c.delays.front() << " ...";
  }
}

}  // namespace
