// The desktop runner. For now: a headless demo of the engine that builds a
// small stage, runs it for a few seconds of game time and prints what it did.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/scene/stage.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: coral_desktop [--content DIR]\n");
      return 0;
    }
  eng::Engine& engine = eng::Engine::instance();
  engine.setFrameInterval(1.0f / 30);
  eng::Stage* stage = eng::Stage::create();
  eng::Node* fish = eng::Node::create();
  fish->setName("fish");
  fish->setContentSize({100, 60});
  fish->setPosition(100, 320);
  stage->addChild(fish);
  fish->runAction(eng::act::sequence({
      eng::act::moveTo(1.0f, {860, 320}),
      eng::act::call([] { eng::log("demo: the fish reached the right side"); }),
      eng::act::eased(eng::act::scaleTo(0.5f, 2.0f), eng::Easing::BounceInOut),
      eng::act::call([] { eng::log("demo: the fish grew"); }),
  }));
  engine.runFirstStage(stage);
  for (int frame = 0; frame < 60; ++frame) engine.step(engine.frameInterval());
  std::printf("demo: %llu frames, %.2f s of game time; fish at (%.0f, %.0f), scale %.1f\n",
              static_cast<unsigned long long>(engine.frames()), engine.time(), fish->position().x,
              fish->position().y, fish->scale());
  engine.reset();
  return 0;
}
