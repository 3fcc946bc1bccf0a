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

// The kids' store rule for the feeds: the requests name the file and
// nothing else. No query, no cookie, no user agent, no header of the
// game's own, and nothing of the device's identifier or the writable
// directory (which may hold the user's name) anywhere in them.
TEST(PromotionSample, TheFeedRequestsCarryNoIdentifierOfTheDeviceOrTheChild) {
  char templ[] = "/tmp/coral-requests-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const fs::path dir = templ;
  const fs::path record = dir / "requests.txt";
  std::string host;
  {
    SampleServer server(record.string());
    ASSERT_NE(server.address(), "") << "the sample server did not start";
    host = server.address().substr(std::string("http://").size());
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN
                            "' --headless --content '" CORAL_CONTENT_DIR "' --promotion-url " + server.address() +
                            " --seconds 8 --writable-dir '" + (dir / "w").string() + "' > '" +
                            (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(dir / "out.txt");
  }
  std::ifstream in(record);
  int requests = 0;
  bool feeds[2] = {false, false};
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE(line);
    if (line.rfind("GET ", 0) == 0) {
      ++requests;
      const std::string path = line.substr(4, line.rfind(' ') - 4);
      EXPECT_EQ(line.substr(line.rfind(' ')), " HTTP/1.1");
      EXPECT_EQ(path.find_first_of("?#;&="), std::string::npos) << "a request with parameters";
      EXPECT_EQ(path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-"),
                std::string::npos);
      feeds[0] = feeds[0] || path == "/mobileGameAd.xml";
      feeds[1] = feeds[1] || path == "/mobileGameAd2.xml";
      continue;
    }
    if (line.empty()) continue;
    // Only what the HTTP client needs to fetch a file.
    const std::string name = line.substr(0, line.find(':'));
    EXPECT_TRUE(name == "Host" || name == "Accept") << "a header that is not needed";
    if (name == "Host") {
      EXPECT_EQ(line, "Host: " + host);
    }
    if (name == "Accept") {
      EXPECT_EQ(line, "Accept: */*");
    }
  }
  const std::string all = slurp(record);
  for (const std::string& identifier : {std::string("1234567890"), (dir / "w").string()})
    EXPECT_EQ(all.find(identifier), std::string::npos) << identifier;
  EXPECT_TRUE(feeds[0] && feeds[1]) << all;
  EXPECT_GT(requests, 2) << "no picture was fetched:\n" << all;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
