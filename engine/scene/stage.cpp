/*
 * Makes stages and screens, both sized in init to the engine's design size at that moment.
 */
#include "engine/scene/stage.h"

#include "engine/core/engine.h"

namespace eng {

Stage* Stage::create() { return makeObject<Stage>(); }

bool Stage::init() {
  setContentSize(Engine::instance().designSize());
  return true;
}

Screen* Screen::create() { return makeObject<Screen>(); }

bool Screen::init() {
  setContentSize(Engine::instance().designSize());
  return true;
}

}  // namespace eng
