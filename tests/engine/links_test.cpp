// Opening addresses (recorded; launched through the desktop's opener only
// when a launcher is installed, only for http and https, without a shell,
// with none of the game's descriptors),
// and the web page view node.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/trace.h"
#include "engine/platform/desktop/desktop_launcher.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/web_view.h"
#include "engine/render/canvas.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::UrlOpener;

class LinksTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    opener().setLauncher(nullptr);
    opener().clearRecord();
    eng::setTraceSink([this](const std::string& line) { traces_.push_back(line.substr(line.find(' ') + 1)); });
  }
  void TearDown() override {
    eng::setTraceSink(nullptr);
    opener().setLauncher(nullptr);
    opener().clearRecord();
    EngineTest::TearDown();
  }
  static UrlOpener& opener() { return UrlOpener::shared(); }

  // A stand-in for xdg-open that appends its arguments, one per line and
  // each framed by "<" and ">", to `log`.
  std::string fakeOpener(const std::string& log) {
    const std::string path = writableDir() + "fake-opener";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '<%s>\\n' \"$a\" >> '" << log << "'; done\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::vector<std::string> traces_;
};

TEST_F(LinksTest, WithoutALauncherEveryAddressIsLoggedAndRecordedOnly) {
  const std::string store = "market://details?id=com.mossberry.coralcarekids";
  opener().open(store);
  opener().open("https://example.org/game");
  opener().open("");
  EXPECT_EQ(opener().opened(), (std::vector<std::string>{store, "https://example.org/game"}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{"open url: " + store, "open url: https://example.org/game"}));
  ASSERT_EQ(traces_.size(), 3u);
  EXPECT_EQ(traces_[2], "url: open (empty address): nothing to do");

  // An address from a feed with a line break in it stays one line.
  opener().open("https://example.org/a\nfake: line");
  EXPECT_EQ(logLines().back(), "open url: https://example.org/a fake: line");
  EXPECT_EQ(traces_.back(), "url: open https://example.org/a fake: line (recorded)");
}

TEST_F(LinksTest, TheLauncherGetsHttpAddressesVerbatimAndNothingElse) {
  const std::string log = writableDir() + "launched.txt";
  opener().setLauncher(std::make_unique<eng::DesktopLauncher>(fakeOpener(log)));
  const std::string sneaky =
      "https://example.org/a?b=1&c=$(id>" + writableDir() + "pwned);`id>" + writableDir() + "pwned2`|x>y'\"";
  struct Case {
    std::string address;
    bool launched;
  };
  const std::vector<Case> cases = {
      {"http://example.org/x", true},
      {"HTTPS://EXAMPLE.ORG/Y", true},
      {sneaky, true},
      {"market://details?id=com.mossberry.coralcarekids", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org/f", false},
      {"https://example.org/a b", false},  // a space: not one address
      {"https://", false},
      {"-https://example.org", false},
      {"", false},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    opener().open(c.address);
    if (c.launched) expected.push_back("<" + c.address + ">");
  }
  // The openers run detached; wait for their lines.
  std::vector<std::string> got;
  for (int waited = 0; waited < 5000; waited += 20) {
    got.clear();
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) got.push_back(line);
    if (got.size() >= expected.size()) break;
    usleep(20000);
  }
  usleep(100000);  // time for a wrongly launched one to show up too
  got.clear();
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) got.push_back(line);
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(std::filesystem::exists(writableDir() + "pwned"));
  EXPECT_FALSE(std::filesystem::exists(writableDir() + "pwned2"));
  EXPECT_EQ(opener().opened().size(), cases.size() - 1);  // all but the empty one
  // Nothing is left for the game to reap: the openers belong to init.
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(LinksTest, AnOpenerThatCannotStartIsLogged) {
  opener().setLauncher(std::make_unique<eng::DesktopLauncher>(writableDir() + "no-such-opener"));
  opener().open("https://example.org/");
  EXPECT_TRUE(loggedContaining("could not be started for https://example.org/"));
  EXPECT_EQ(traces_.back(), "url: open https://example.org/ (launch failed)");
}

// The opener runs with only the standard streams of the game: a socket and a
// file the game holds open (without close-on-exec, as libcurl's and most
// libraries' descriptors are) must not reach it.
TEST_F(LinksTest, TheOpenerInheritsNoDescriptorOfTheGame) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  const int file = open((writableDir() + "held.txt").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(sock, 0);
  ASSERT_GE(file, 0);
  // At fixed numbers, above anything the shell opens for itself.
  ASSERT_EQ(dup2(sock, 200), 200);
  ASSERT_EQ(dup2(file, 201), 201);
  const std::string log = writableDir() + "fds.txt";
  const std::string path = writableDir() + "fd-opener";
  std::ofstream(path) << "#!/bin/sh\nfor fd in 200 201; do [ -e /proc/$$/fd/$fd ] && echo \"leaked $fd\" >> '" << log
                      << "'; done\necho done >> '" << log << "'\n";
  chmod(path.c_str(), 0755);
  opener().setLauncher(std::make_unique<eng::DesktopLauncher>(path));
  opener().open("https://example.org/");
  std::string got;
  for (int waited = 0; waited < 5000 && got.find("done") == std::string::npos; waited += 20) {
    usleep(20000);
    std::ifstream in(log);
    got.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(got, "done\n");
  for (int fd : {sock, file, 200, 201}) close(fd);
}

// Keeps what a node draws.
class RecordingCanvas : public eng::Canvas {
 public:
  void drawImage(const eng::Image&, const eng::Rect&, const eng::Rect&, const eng::Affine&, eng::Color3,
                 std::uint8_t) override {}
  void fillRect(const eng::Rect& rect, const eng::Affine& toWorld, eng::Color4) override {
    rects.push_back(toWorld.apply(rect));
  }
  void drawText(const char* text, eng::Vec2, float, const eng::Affine&, eng::Color4) override { texts.push_back(text); }
  std::vector<eng::Rect> rects;
  std::vector<std::string> texts;
};

TEST_F(LinksTest, TheWebViewDrawsAPanelWithTheAddressAndRecordsItsLoads) {
  eng::Stage* stage = eng::Stage::create();
  eng::WebView* view = eng::WebView::create();
  const std::string page = "https://example.org/privacy-mobile.html";
  view->loadUrl(page);
  view->setPosition(475.26f, 304.47f);
  view->setContentSize({800, 400});
  view->setScalesPageToFit(true);
  stage->addChild(view, 0);
  run(stage);
  frames(2);

  RecordingCanvas canvas;
  view->draw(canvas, view->nodeToWorld(), 255);
  ASSERT_FALSE(canvas.rects.empty());
  const eng::Rect panel = canvas.rects.front();  // placed by its centre
  EXPECT_NEAR(panel.minX(), 75.26f, 0.01f);
  EXPECT_NEAR(panel.minY(), 104.47f, 0.01f);
  EXPECT_NEAR(panel.size.width, 800, 0.01f);
  EXPECT_NE(std::find(canvas.texts.begin(), canvas.texts.end(), page), canvas.texts.end());
  EXPECT_TRUE(view->scalesPageToFit());

  view->loadUrl("https://example.org/other");
  EXPECT_EQ(view->loaded(), (std::vector<std::string>{page, "https://example.org/other"}));
  view->removeFromParent();
  const std::vector<std::string> expected = {
      "webview: load " + page,          "webview: size 800 x 400", "webview: scale to fit on",
      "webview: load https://example.org/other", "webview: removed (https://example.org/other)",
  };
  std::vector<std::string> viewTraces;
  for (const std::string& t : traces_)
    if (t.rfind("webview:", 0) == 0) viewTraces.push_back(t);
  EXPECT_EQ(viewTraces, expected);
}

TEST_F(LinksTest, ALongAddressWrapsAndIsCutToThePanel) {
  eng::WebView* view = eng::WebView::create();
  view->setContentSize({200, 100});  // 14 glyphs a line, 2 lines under the title
  view->loadUrl("https://example.org/" + std::string(60, 'a'));
  const std::vector<std::string> lines = view->panelLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "https://exampl");
  EXPECT_EQ(lines[1], "e.org/aaaaa...");
  view->setContentSize({0, 0});
  EXPECT_TRUE(view->panelLines().empty());
  RecordingCanvas canvas;
  view->draw(canvas, view->nodeToWorld(), 255);
  EXPECT_TRUE(canvas.rects.empty());
}

}  // namespace
