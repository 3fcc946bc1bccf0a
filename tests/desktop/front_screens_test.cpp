// The front screens played by the headless runner the way a child would:
// from launch through the main menu to the selection screen, home and back,
// and on to each activity. Each screen is captured on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/desktop/child_run_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Activity {
  int number;
  const char* scene;
};

// GoogleTest finds this by argument lookup and prints the scene's name for a parameter instead of
// its raw bytes.
void PrintTo(const Activity& a, std::ostream* os) { *os << a.scene; }

// Launch, main menu (cookie notice, play), selection, home, main menu again,
// selection again, and the activity button.
std::string scriptTo(const Activity& a) {
  // The number picks the button: 3 makes "tap @Selection/btn3", after which the script expects
  // GamePlaySceneLevel3.
  const std::string n = std::to_string(a.number);
  return "# the splash, then the main menu\n"
         "wait 3.6\n"
         "expect-scene MainMenu\n"
         "expect-store touchState true\n"
         "expect-visible @cookiesBg\n"
         "wait 5.5\n"
         "screenshot menu.png\n"
         "tap @cookieOk\n"
         "expect-store cookiesShow true\n"
         "expect-hidden @cookiesBg\n"
         "tap @play\n"
         "expect-store firstLoad false\n"
         "wait 1.1\n"
         "expect-scene GamePlaySceneSelection\n"
         "screenshot selection-banner.png\n"
         "# the big banner's close button, then its 2 s check and the choreography\n"
         "wait 1\n"
         "tap @BigBannerPromotion/cross\n"
         "expect-store BigBannerCross true\n"
         "wait 6.5\n"
         "screenshot selection.png\n"
         "tap @home\n"
         "wait 0.6\n"
         "expect-scene MainMenu\n"
         "expect-store dDone true\n"
         "wait 5.6\n"
         "tap @play\n"
         "wait 1.1\n"
         "expect-scene GamePlaySceneSelection\n"
         "wait 1\n"
         "tap @BigBannerPromotion/cross\n"
         "wait 2.6\n"
         "tap @Selection/btn" + n + "\n"
         "wait 0.6\n"
         "expect-scene " + a.scene + "\n"
         "screenshot activity.png\n";
}

class FrontScreens : public ::testing::TestWithParam<Activity> {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char templ[] = "/tmp/coral-front-XXXXXX";
    // A failure here skips the test body, but TearDown still runs, with dir_ empty.
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int run(const fs::path& script) {
    // The binary's path is joined at compile time, so the macro must be a string literal. Both
    // display variables are unset so that the run can't pick up a desktop session, and the single
    // quotes keep paths with spaces whole. Stdout is redirected before 2>&1, so errors land in
    // out.txt too, where output() reads them.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN
                            "' --headless --seed 3 --promotion-url http://127.0.0.1:9 --script '" + script.string() + "' --writable-dir '" +
                            (dir_ / "w").string() + "' > '" + (dir_ / "out.txt").string() + "' 2>&1";
    return desktoptest::exitStatusOf(cmd);
  }
  std::string output() const { return desktoptest::slurp(dir_ / "out.txt"); }
  // The test's own folder: the script, out.txt and the runner's writable folder "w" all lie in it,
  // so TearDown removes everything at once.
  fs::path dir_;
};

TEST_P(FrontScreens, FromLaunchToTheActivity) {
  const fs::path script = dir_ / "front.script";
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before run() starts the child.
  std::ofstream(script) << scriptTo(GetParam());
  ASSERT_EQ(run(script), 0) << output();
  for (const char* shot : {"menu.png", "selection-banner.png", "selection.png", "activity.png"})
    EXPECT_TRUE(fs::exists(dir_ / "w" / shot)) << shot;
}

// The last argument names each case after its scene. GoogleTest needs these names unique and
// without spaces or punctuation, so a new scene must fit that too.
INSTANTIATE_TEST_SUITE_P(Activities, FrontScreens,
                         ::testing::Values(Activity{1, "GamePlaySceneFreeze"}, Activity{2, "GamePlaySceneOctupusStuck"},
                                           Activity{3, "GamePlaySceneLevel3"}, Activity{4, "GamePlayScenceDressUp"}),
                         [](const ::testing::TestParamInfo<Activity>& info) { return info.param.scene; });

}  // namespace
