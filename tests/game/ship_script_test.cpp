// The ship-repair playthrough as a runner script: the same steps a person
// runs with `./play --headless --script tests/scripts/level3_playthrough.txt`
// once the scene is reachable from the menus.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/screen_capture.h"
#include "engine/script/script.h"
#include "game/activities/ship/ship_scene.h"
#include "tests/game/ship_fixture.h"

namespace {

using gametest::ShipTest;

TEST_F(ShipTest, PlaysTheRunnerScript) {
  start();
  closeBigBanner();
  eng::script::Options options;
  const std::string dir = writableDir();
  int shots = 0;
  options.screenshot = [&](const std::string& file) {
    eng::captureScreen(dir + file, nullptr);
    ++shots;
    return std::string();
  };
  const eng::script::Result result = eng::script::runFile(sourceDir() + "/tests/scripts/level3_playthrough.txt", options);
  EXPECT_TRUE(result.ok()) << result.message;
  EXPECT_TRUE(scene->completed());
  EXPECT_EQ(shots, 7);
}

}  // namespace
