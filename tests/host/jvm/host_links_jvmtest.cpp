// Links and web pages on a device: what the device build installs
// (installDeviceHost) against a real Java VM started in this process, with
// the stand-in host activity (GameActivity.java) recording its calls. The
// main menu's rate dialog and privacy button are touched as a child would.
#include <gtest/gtest.h>
#include <jni.h>

#include <sstream>
#include <string>
#include <vector>

#include "android/device_host.h"
#include "engine/host/host_bridge.h"
#include "engine/host/host_links.h"
#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/web_view.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"
#include "game/ads/root.h"
#include "game/screens/main_menu.h"
#include "tests/harness/harness.h"
#include "tests/host/jvm/test_vm.h"

namespace {

using eng::HostBridge;

// The host's record of link and page calls (advertising calls left out).
std::vector<std::string> linkCalls() {
  const std::string all =
      HostBridge::shared().callStatic(Root::kHostClass, "takeCalls", HostBridge::kTextSignature).text;
  std::vector<std::string> out;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("openURL", 0) == 0 || line.find("WebPage") != std::string::npos) out.push_back(line);
  return out;
}

class HostLinksJvm : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(testVm(), nullptr) << "the Java VM did not start";
    installDeviceHost(testVm());
    linkCalls();
    takeVmOutput();
  }
  void tapNode(const char* name) {
    eng::Node* n = harness::findNode(running(), name);
    ASSERT_NE(n, nullptr) << name;
    const eng::Vec2 p = eng::touchPointOf(*n);
    eng::InputRouter::instance().injectTouchDown(0, p);
    eng::InputRouter::instance().injectTouchUp(0, p);
    frames(1);
  }
};

TEST_F(HostLinksJvm, TheStorePageAndThePrivacyPageGoToTheHostActivity) {
  run(MainMenu::createScene());
  advance(6);  // the buttons are in
  tapNode("rateUs");
  advance(0.6);
  tapNode("yes");
  advance(0.6);
  EXPECT_EQ(linkCalls(), std::vector<std::string>{"openURL market://details?id=com.mossberry.coralcarekids"});

  tapNode("policy");
  EXPECT_EQ(linkCalls(), std::vector<std::string>{"showWebPage https://coralcare.example/privacy-mobile.html"});
  tapNode("closeButton");
  EXPECT_EQ(linkCalls(), std::vector<std::string>{"closeWebPage"});
  // The page is shown in the game, not handed out as a link.
  EXPECT_EQ(eng::UrlOpener::shared().opened(),
            std::vector<std::string>{"market://details?id=com.mossberry.coralcarekids"});
  EXPECT_EQ(takeVmOutput(), "");
}

TEST_F(HostLinksJvm, AHostClassThatIsMissingMakesEveryLinkANoOp) {
  eng::installHostLinks("org/coralcare/none/Activity");
  eng::UrlOpener::shared().open("https://example.org/game");
  eng::Stage* stage = eng::Stage::create();
  run(stage);
  eng::WebView* page = eng::WebView::create();
  stage->addChild(page);
  page->loadUrl("https://example.org/privacy-mobile.html");
  page->removeFromParent();
  frames(1);
  EXPECT_EQ(logLines().back(), "open url: the host activity could not be started for https://example.org/game");
  EXPECT_EQ(takeVmOutput(), "");
  // The bridge goes on working for the next call.
  EXPECT_TRUE(HostBridge::shared().callStatic(Root::kHostClass, "loadAd", HostBridge::kIntSignature, 1).done());
}

}  // namespace
