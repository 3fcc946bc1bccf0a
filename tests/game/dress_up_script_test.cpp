// The dress-up playthrough as a script, played as the headless runner plays
// it: touches through the script language on a drawn frame, the snapshot
// captured by the installed renderer. CORAL_SHOT_DIR keeps the screenshots
// there (to look at them); otherwise they go to the test's writable
// directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/window.h"
#include "engine/image/image.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/picture.h"
#include "engine/script/script.h"
#include "tests/game/dress_up_fixture.h"

namespace {

class DressUpScript : public gametest::DressUpTest {
 protected:
  void SetUp() override {
    DressUpTest::SetUp();
    device_ = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
    ASSERT_NE(device_, nullptr);
    eng::Engine::instance().setWindow(std::make_unique<eng::PlainWindow>("test", eng::Size{960, 640}));
    renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
    renderer_->install();
    const char* keep = std::getenv("CORAL_SHOT_DIR");
    shotDir_ = keep && *keep ? std::string(keep) + "/" : writableDir();
  }
  void TearDown() override {
    renderer_.reset();
    device_.reset();
    DressUpTest::TearDown();
  }

  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
  std::string shotDir_;
};

TEST_F(DressUpScript, PlaysFromTheBigBannerToLevelFour) {
  start(false);
  std::vector<std::string> shots;
  eng::script::Options o;
  o.screenshot = [&](const std::string& file) -> std::string {
    shots.push_back(shotDir_ + file);
    return renderer_->captureNow(shots.back()).empty() ? "not written" : "";
  };
  const eng::script::Result r = eng::script::runFile(sourceDir() + "/tests/game/scripts/dress_up.script", o);
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(shots.size(), 9u);
  for (const std::string& s : shots) EXPECT_TRUE(std::filesystem::exists(s)) << s;
  // The snapshot went through the renderer's own frame into the file the
  // popup shows.
  EXPECT_TRUE(std::filesystem::exists(writableDir() + "GalleryImageName.png"));
  EXPECT_EQ(scene()->snapshot().picture()->image()->path(), writableDir() + "GalleryImageName.png");
}

}  // namespace
