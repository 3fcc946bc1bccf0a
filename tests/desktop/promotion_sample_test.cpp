// The headless runner against the sample promotion server, both started as
// child processes as a person would run them: the committed script checks
// what the feeds stored, and this launch's pictures are on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/desktop/child_run_fixture.h"
#include "tests/desktop/sample_server_fixture.h"
#include "engine/storage/settings.h"

namespace {

namespace fs = std::filesystem;

using desktoptest::slurp;

using desktoptest::SampleServer;

TEST(PromotionSample, TheRunnerScriptFindsBothFeedsStoredAndThePicturesOnDisk) {
  char templ[] = "/tmp/coral-sample-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  SampleServer server;
  ASSERT_NE(server.address(), "") << "the sample server did not start";

  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN
                          "' --headless --content '" CORAL_CONTENT_DIR "' --promotion-url " + server.address() +
                          " --script '" CORAL_SOURCE_DIR "/tests/desktop/promotion-sample.script' --writable-dir '" +
                          (dir / "w").string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir / "out.txt");

  // The pictures are the server's own JPEG files, byte for byte.
  const fs::path sample = CORAL_PROMOTION_SAMPLE "/pictures";
  EXPECT_EQ(slurp(dir / "w" / "gameName1.jpg"), slurp(sample / "banner-landscape.jpg"));
  EXPECT_EQ(slurp(dir / "w" / "gameName0.jpg"), slurp(sample / "banner-portrait.jpg"));
  for (int i = 0; i < 13; ++i) {
    const fs::path tile = dir / "w" / ("moregameName" + std::to_string(i) + ".jpg");
    EXPECT_EQ(fs::exists(tile), i < 11) << tile;
    if (i < 11) {
      EXPECT_EQ(slurp(tile), slurp(sample / ("tile-" + std::to_string(i) + ".jpg"))) << tile;
    }
  }

  // The feed whose batch started last has its download flag and completion
  // flags set; the other one's were set false when its batch started.
  eng::Settings& store = eng::Settings::instance();
  ASSERT_TRUE(store.open((dir / "w" / "settings.db").string()));
  const bool banner = store.getBool("downloadBigBanner", false), more = store.getBool("downloadmoreapps", false);
  EXPECT_TRUE(banner || more);
  EXPECT_EQ(store.getBool("downloadComplete1gameName1", false), banner);
  EXPECT_EQ(store.getBool("downloadCompletemoregameName10", false), more);
  store.useMemory();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
