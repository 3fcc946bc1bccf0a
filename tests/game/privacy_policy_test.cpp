// The privacy popup over a menu: the page in its web view, and the close
// button that hides everything and writes "privacyload".
#include <gtest/gtest.h>

#include "engine/config/launch_config.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/web_view.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/ui/button_menu.h"
#include "game/app/stored_keys.h"
#include "game/promotion/nixie_policy.h"
#include "tests/game/game_fixture.h"

namespace {

// Every test starts with one empty screen on a running stage, and the popup is added to that
// screen. The tests read the popup's state both through its pointers and by node path, so the
// running stage has to be the one holding the owner.
class PrivacyPolicy : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    eng::Stage* stage = eng::Stage::create();
    owner = eng::Screen::create();
    stage->addChild(owner);
    run(stage);
  }
  // The launch configuration outlives a test, so an address set here would otherwise carry into
  // the next one, which expects the default page.
  void TearDown() override {
    eng::launchConfig().privacyUrl.clear();
    GameTest::TearDown();
  }
  // As the main menu opens it.
  nixiePolicy* openPopup(eng::ButtonMenu* menu = nullptr) {
    // Written false before each popup, so a true read later can only come from the close button of
    // that popup.
    store().setBool(keys::privacyload, false);
    nixiePolicy* p = nixiePolicy::createnixiePolicy(menu, owner);
    owner->addChild(p, 3);
    p->showpolicyBg();
    frames(1);
    return p;
  }
  eng::Screen* owner = nullptr;
};

TEST_F(PrivacyPolicy, ThePageViewLoadsThePrivacyAddress) {
  struct Case {
    const char* setting;
    const char* loaded;
  };
  const Case cases[] = {
      {"", "https://coralcare.example/privacy-mobile.html"},  // the default
      {"https://example.org/privacy-mobile.html", "https://example.org/privacy-mobile.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loaded);
    // An empty setting stands for "not configured" and must lead to the default address; a set one
    // must be loaded unchanged. It is written before the popup opens, since the page is loaded by
    // then.
    eng::launchConfig().privacyUrl = c.setting;
    // The record is shared and grows, so it is emptied on each pass to let the check below expect
    // exactly one address.
    eng::UrlOpener::shared().clearRecord();
    nixiePolicy* p = openPopup();
    ASSERT_NE(p->pageView(), nullptr);
    EXPECT_EQ(p->pageView()->url(), c.loaded);
    EXPECT_EQ(p->pageView()->position(), (eng::Vec2{475.26f, 304.47f}));
    EXPECT_EQ(p->pageView()->contentSize(), (eng::Size{800, 400}));
    EXPECT_TRUE(p->pageView()->scalesPageToFit());
    // Like a device's page view, it shows over the panel behind it.
    EXPECT_GT(p->pageView()->effectiveGlobalZOrder(), p->panel()->effectiveGlobalZOrder());
    // Headless it is only recorded; in a window the runner's launcher hands it to the browser.
    EXPECT_EQ(eng::UrlOpener::shared().opened(), (std::vector<std::string>{c.loaded}));
  }
  EXPECT_EQ(openPopup()->name(), "nixiePolicy");
  EXPECT_EQ(node("nixiePolicy/closeButton")->scale(), 0.72f);
}

TEST_F(PrivacyPolicy, OnlyTheCloseButtonClosesItAndTheLayerStays) {
  nixiePolicy* p = openPopup();
  // The last point is about 46 units left of the button's centre, a near miss; the first is the
  // middle of the screen, over the page.
  for (eng::Vec2 at : {eng::Vec2{480, 320}, eng::Vec2{100, 600}, eng::Vec2{880, 45}}) tap(at);
  EXPECT_FALSE(store().getBool(keys::privacyload));
  EXPECT_TRUE(p->panel()->visible());

  tapNode("nixiePolicy/closeButton");
  EXPECT_TRUE(store().getBool(keys::privacyload));
  EXPECT_EQ(p->pageView(), nullptr);
  EXPECT_EQ(harness::findNode(p, "pageView"), nullptr);
  // No address is configured in this test, so the view being removed is the one with the default
  // page.
  EXPECT_TRUE(traced("webview: removed (https://coralcare.example/privacy-mobile.html)"));
  for (eng::Node* n : {static_cast<eng::Node*>(p->panel()), static_cast<eng::Node*>(p->closeButton()),
                       static_cast<eng::Node*>(p->background())})
    EXPECT_FALSE(n->visible()) << n->name();
  // Closing hides the parts but leaves the popup itself a child of the screen.
  EXPECT_EQ(p->parent(), owner);
  // The hidden button does nothing more.
  store().setBool(keys::privacyload, false);
  tap({926.2f, 45.63f});
  EXPECT_FALSE(store().getBool(keys::privacyload));
}

// The first popup is still on the owner after closing, with the same name and order as the second,
// so paths must resolve to the newer one.
TEST_F(PrivacyPolicy, ASecondPopupOpensOverTheFirst) {
  nixiePolicy* first = openPopup();
  tapNode("nixiePolicy/closeButton");
  nixiePolicy* second = openPopup();
  ASSERT_NE(second->pageView(), nullptr);
  EXPECT_TRUE(second->closeButton()->visible());
  EXPECT_EQ(node("nixiePolicy"), second);  // drawn on top
  tapNode("nixiePolicy/closeButton");
  // Opening the second popup wrote false again, so this true comes from the second close button
  // and not from the first.
  EXPECT_TRUE(store().getBool(keys::privacyload));
  EXPECT_FALSE(second->closeButton()->visible());
  EXPECT_EQ(first->parent(), owner);
}

TEST_F(PrivacyPolicy, AGivenMenuIsDisabledAndHidden) {
  eng::ButtonMenu* menu = eng::ButtonMenu::create();
  owner->addChild(menu);
  openPopup(menu);
  EXPECT_FALSE(menu->enabled());
  EXPECT_FALSE(menu->visible());
}

}  // namespace
