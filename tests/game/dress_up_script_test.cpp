// The dress-up playthrough as a script, played as the headless runner plays
// it: touches through the script language on a drawn frame, the snapshot
// captured by the installed renderer. CORAL_SHOT_DIR keeps the screenshots
// there (to look at them); otherwise they go to the test's writable
// directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "engine/script/script.h"
#include "tests/game/dress_up_fixture.h"
#include "tests/game/script_capture_fixture.h"

namespace {

class DressUpScript : public gametest::DressUpTest {
 protected:
  void SetUp() override {
    DressUpTest::SetUp();
    capture_.install(writableDir());
  }
  void TearDown() override {
    capture_.reset();
    DressUpTest::TearDown();
  }

  gametest::ScriptCapture capture_;
};

TEST_F(DressUpScript, PlaysFromTheBigBannerToLevelFour) {
  start(false);
  std::vector<std::string> shots;
  eng::script::Options o;
  o.screenshot = capture_.hook(shots);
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
