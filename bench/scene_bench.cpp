// One frame's update of a stage of 2,000 nodes, each running an endless
// sequence of scale and move steps.
#include <benchmark/benchmark.h>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/scene/stage.h"

static void scene_update_2000_nodes(benchmark::State& state) {
  eng::Engine& engine = eng::Engine::instance();
  engine.reset();
  eng::Stage* stage = eng::Stage::create();
  for (int i = 0; i < 2000; ++i) {
    eng::Node* n = eng::Node::create();
    n->setContentSize({20, 20});
    n->setPosition(float(i % 960), float(i % 640));
    stage->addChild(n);
    n->runAction(eng::act::forever(eng::act::sequence({
        eng::act::scaleTo(0.3f, 1.1f), eng::act::moveBy(0.2f, {5, 0}),
        eng::act::scaleTo(0.3f, 1.0f), eng::act::moveBy(0.2f, {-5, 0}),
    })));
  }
  engine.runFirstStage(stage);
  const float dt = 1.0f / 30;
  for (auto _ : state) engine.step(dt);
  engine.reset();
}
BENCHMARK(scene_update_2000_nodes)->Unit(benchmark::kMillisecond);
