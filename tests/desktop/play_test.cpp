// ./play itself, as a newcomer meets it on a machine with no display: a
// fresh home, no runtime directory, no audio setting. It builds nothing (the
// test's own build is up to date), runs the game headless for 6 s by itself,
// says where the screenshots went, and keeps the console to lines a person
// wants to read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "tests/desktop/child_run_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayWrapper, WithNoDisplayRunsHeadlessByItselfAndSaysWhereTheScreenshotsAre) {
#ifndef CORAL_PLAY_PRESET
  GTEST_SKIP() << "./play plays build/<preset> of the sources; this build is elsewhere";
#else
  char templ[] = "/tmp/coral-play-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ, home = dir / "home", tmp = dir / "tmp";
  fs::create_directories(home);
  fs::create_directories(tmp);
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_AUDIODRIVER -u SDL_VIDEODRIVER "
                          "HOME='" + home.string() + "' TMPDIR='" + tmp.string() +
                          "' CORAL_PLAY_PRESET=" CORAL_PLAY_PRESET " CORAL_JOBS=4 timeout 60 '" CORAL_SOURCE_DIR
                          "/play' > '" + (dir / "out.txt").string() + "' 2>&1";
  // 124 is timeout's own status: the run did not end by itself.
  ASSERT_EQ(desktoptest::exitStatusOf(cmd), 0) << desktoptest::slurp(dir / "out.txt");
  const std::string said = desktoptest::slurp(dir / "out.txt");

  const std::string shots = desktoptest::shortRunScreenshots(said);
  ASSERT_EQ(shots.rfind(tmp.string() + "/coral-run-", 0), 0u) << said;
  const std::vector<std::string> want = {"shot-0000.png", "shot-0001.png", "shot-0002.png", "shot-0003.png"};
  EXPECT_EQ(desktoptest::filesIn(shots), want) << said;
  for (const std::string& name : want) {
    auto picture = eng::Image::decode(shots + "/" + name);
    ASSERT_NE(picture, nullptr) << name;
    EXPECT_EQ(picture->width(), 960);
    EXPECT_EQ(picture->height(), 640);
  }
  // The sample promotion server served the feeds.
  EXPECT_NE(said.find("play: sample promotion server at http://127.0.0.1:"), std::string::npos) << said;
  EXPECT_NE(said.find("big-banner feed: received"), std::string::npos) << said;
  // None of the noise of the libraries, nor the per-touch traces.
  for (const char* noise : {"XDG_RUNTIME_DIR", "ALSA", "eye position", "sound is on??", "D/main", "runner: screenshot"})
    EXPECT_EQ(said.find(noise), std::string::npos) << noise << "\n" << said;
  // The run kept out of the home it was given.
  EXPECT_FALSE(fs::exists(home / ".local/share/coral-care"));

  std::error_code ec;
  if (!HasFailure()) fs::remove_all(dir, ec);
#endif
}

}  // namespace
