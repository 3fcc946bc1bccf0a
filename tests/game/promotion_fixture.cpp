/*
 * Runs a minimal scene under the promotion overlays and turns what they leave behind into values a
 * test can compare. Running the stage brings the scene to onEnter, which starts the promotion and
 * then adds the exit menu. The helpers read the recorded traces, audio calls and opened links,
 * which add up over a test, so compare counts before and after a step.
 */
#include "tests/game/promotion_fixture.h"

#include <filesystem>

#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/picture.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/promotion/exit_menu.h"

namespace promotiontest {

eng::Stage* PromotedScene::createScene() {
  eng::Stage* stage = eng::Stage::create();
  stage->addChild(create());
  return stage;
}

bool PromotedScene::init() {
  if (!Screen::init()) return false;
  setName("PromotedScene");
  moreAppsButton = eng::Picture::create("home.png");
  moreAppsButton->setPosition(60, 60);
  addChild(moreAppsButton, 1, "moreAppsButton");

  eng::TouchOneByOneListener* touch = eng::TouchOneByOneListener::create();
  touch->setSwallowTouches(true);
  touch->onBegan = [this](const eng::Touch& t) {
    // A held touch is still claimed, and with swallowing on it goes no further; it is just not
    // counted.
    if (promotionBusy() || !isSceneTouchEnable()) return true;
    ++liveTouches;
    if (moreAppsButton->boundingBox().contains(t.location())) openMoreApps();
    return true;
  };
  eng::InputRouter::instance().addForNode(touch, this);
  return true;
}

void PromotedScene::onEnter() {
  Screen::onEnter();
  enterWithPromotion(this, this);
  addExitMenu();
}

void PromotionTest::SetUp() {
  GameTest::SetUp();
  // Counts exits instead of ending the test process. The callback captures this fixture, so
  // TearDown must take it out before the fixture is gone.
  exitMenu::setProcessExit([this] { ++processExits; });
}

void PromotionTest::TearDown() {
  exitMenu::setProcessExit(nullptr);
  GameTest::TearDown();
}

PromotedScene* PromotionTest::enterScene() {
  eng::Stage* stage = PromotedScene::createScene();
  auto* scene = static_cast<PromotedScene*>(stage->children().front());
  run(stage);
  frames(1);
  return scene;
}

// Keeps traces of calls with one int argument equal to 1 and cuts out the method name.
// "GameActivity." is 13 characters, so in "GameActivity.hideAd (I)V 1 " the name starts at 13, the
// next space is at 19, and 19 - 0 - 13 = 6 characters give "hideAd".
std::vector<std::string> PromotionTest::bannerCalls() const {
  std::vector<std::string> calls;
  for (const std::string& t : traces()) {
    const auto at = t.find("GameActivity.");
    if (at == std::string::npos || t.find(" (I)V 1 ") == std::string::npos) continue;
    calls.push_back(t.substr(at + 13, t.find(' ', at) - at - 13));
  }
  return calls;
}

int PromotionTest::selectionSounds() {
  int n = 0;
  for (const eng::AudioCall& c : audio().calls())
    n += c.kind == eng::AudioCall::Kind::PlayEffect && c.file == "sounds/selection.mp3";
  return n;
}

const std::vector<std::string>& PromotionTest::opened() const { return eng::UrlOpener::shared().opened(); }

std::string PromotionTest::downloadedPicture(const std::string& name, const std::string& from) {
  const std::string path = writableDir() + name;
  // Overwriting lets a test that repeats its setup use the same name again.
  std::filesystem::copy_file(contentDir() + "/" + from, path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

}  // namespace promotiontest
