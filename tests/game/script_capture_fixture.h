// What the headless runner has for a script's screenshots: a headless
// render device, a plain 960 x 640 window and the frame renderer installed
// on them, and a screenshot hook that captures through that renderer.
// CORAL_SHOT_DIR keeps the screenshots there (to look at them); otherwise
// they go to the test's writable directory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"

namespace gametest {

class ScriptCapture {
 public:
  // From a fixture's SetUp (after the engine is booted); fails the test
  // when no headless device can be made.
  void install(const std::string& writableDir);
  // From the fixture's TearDown, before the engine's.
  void reset();

  // A script's screenshot hook: captures into the shot directory and adds
  // each file's path to `shots`.
  std::function<std::string(const std::string& file)> hook(std::vector<std::string>& shots);

 private:
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
  std::string shotDir_;
};

}  // namespace gametest
