// One script per overlay, run as the headless runner runs them: touches and
// keys through the script language, checked by its expect lines, the trace
// and the opened links, with screenshots of each overlay. CORAL_SHOT_DIR
// keeps the screenshots there (to look at them); otherwise they go to the
// test's writable directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/url_opener.h"
#include "engine/script/script.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/promotion/nixie_policy.h"
#include "tests/game/promotion_fixture.h"
#include "tests/game/script_capture_fixture.h"

namespace {

class OverlayScripts : public promotiontest::PromotionTest {
 protected:
  void SetUp() override {
    PromotionTest::SetUp();
    capture_.install(writableDir());
  }
  void TearDown() override {
    capture_.reset();
    PromotionTest::TearDown();
  }
  eng::script::Result play(const std::string& script) {
    eng::script::Options o;
    o.screenshot = capture_.hook(shots_);
    return eng::script::runFile(sourceDir() + "/tests/game/scripts/" + script, o);
  }
  void expectShots() {
    for (const std::string& s : shots_) EXPECT_TRUE(std::filesystem::exists(s)) << s;
  }
  bool tracedContaining(const std::string& part) const {
    for (const std::string& t : traces())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  gametest::ScriptCapture capture_;
  std::vector<std::string> shots_;
};

TEST_F(OverlayScripts, BigBannerOffline) {
  enterScene();
  const eng::script::Result r = play("big_banner.script");
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd"}));
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(selectionSounds(), 2);
  expectShots();
}

TEST_F(OverlayScripts, BigBannerWithItsPictureDownloaded) {
  store().setBool(keys::downloadBigBanner, true);
  store().setString(keys::ImagePathgameName(1), downloadedPicture("gameName1.jpg", "promotion/moreapp/bg.png"));
  store().setString(keys::BiggBannerlinkget0, "https://example.org/game1");
  enterScene();
  const eng::script::Result r = play("big_banner_downloaded.script");
  EXPECT_TRUE(r.ok()) << r.message;
  // Once from the picture; the close button's middle lies outside the
  // picture's box, which stays the banner's own whatever the download's size.
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.org/game1"}));
  EXPECT_TRUE(traced("url: open https://example.org/game1 (recorded)"));
  expectShots();
}

TEST_F(OverlayScripts, ExitMenu) {
  enterScene();
  const eng::script::Result r = play("exit_menu.script");
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(processExits, 1);
  EXPECT_TRUE(eng::Engine::instance().ended());
  expectShots();
}

TEST_F(OverlayScripts, MoreApps) {
  enterScene();
  const eng::script::Result r = play("more_apps.script");
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(bannerCalls(), (std::vector<std::string>{"hideAd", "loadAd", "showAd", "hideAd", "loadAd", "showAd"}));
  expectShots();
}

TEST_F(OverlayScripts, PrivacyPolicy) {
  eng::Stage* stage = eng::Stage::create();
  eng::Screen* owner = eng::Screen::create();
  stage->addChild(owner);
  run(stage);
  store().setBool(keys::privacyload, false);
  nixiePolicy* popup = nixiePolicy::createnixiePolicy(nullptr, owner);
  owner->addChild(popup, 3);
  popup->showpolicyBg();
  frames(1);
  const eng::script::Result r = play("privacy_policy.script");
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_TRUE(traced("webview: load https://coralcare.example/privacy-mobile.html"));
  EXPECT_TRUE(tracedContaining("webview: removed"));
  expectShots();
}

}  // namespace
