/*
 * Sets up headless rendering and hands out a hook that captures script screenshots through it.
 */
#include "tests/game/script_capture_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/window.h"

namespace gametest {

void ScriptCapture::install(const std::string& writableDir) {
  device_ = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
  ASSERT_NE(device_, nullptr);
  eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{960, 640}));
  renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
  renderer_->install();
  const char* keep = std::getenv("CORAL_SHOT_DIR");
  shotDir_ = keep && *keep ? std::string(keep) + "/" : writableDir;
}

// The renderer refers to the device, so it must go first.
void ScriptCapture::reset() {
  renderer_.reset();
  device_.reset();
}

// The hook keeps references to this object and to the list, so both must outlive it. A path is
// listed even when its capture fails.
std::function<std::string(const std::string& file)> ScriptCapture::hook(std::vector<std::string>& shots) {
  return [this, &shots](const std::string& file) -> std::string {
    shots.push_back(shotDir_ + file);
    return renderer_->captureNow(shots.back()).empty() ? "not written" : "";
  };
}

}  // namespace gametest
