#include "tests/game/game_fixture.h"

#include <algorithm>

#include "android/native_entry.h"
#include "engine/audio/audio.h"
#include "engine/scene/stage.h"

namespace gametest {

void GameTest::SetUp() {
  EngineTest::SetUp();
  eng::selectNetworkBackend(eng::NetworkBackend::Null);  // effective before first use
  eng::setTraceSink([this](const std::string& line) { traces_.push_back(line.substr(line.find(' ') + 1)); });
}

void GameTest::TearDown() {
  eng::setTraceSink(nullptr);
  EngineTest::TearDown();
}

void GameTest::launch() {
  Java_com_mossberry_coralcarekids_GameActivity_nativeStart(nullptr, nullptr);
  ASSERT_NE(eng::AppBase::current(), nullptr);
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

}  // namespace gametest
