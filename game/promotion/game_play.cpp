#include "game/promotion/game_play.h"

#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/fault.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/platform/url_opener.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/ads/root.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"
#include "game/promotion/downloaded_picture.h"
#include "game/promotion/overlay_scene.h"
#include "game/promotion/promotion.h"

namespace act = eng::act;

namespace {
constexpr const char* kSceneFile = "promotion/moreappPromotionland.csb";
constexpr int kBannerSlot = 1;
constexpr float kGateDelay = 0.5f;  // the touch gate opens this long after closing
// Tiles from here on skip an empty link; those before hand it over as it is.
constexpr int kFirstTileSkippingEmptyLinks = 8;
eng::Settings& store() { return eng::Settings::instance(); }
}  // namespace

GamePlay* GamePlay::scene(int, int) { return eng::makeObject<GamePlay>(); }

bool GamePlay::init() {
  if (!Screen::init()) return false;
  setName("GamePlay");
  createAllListener();
  initGame();
  return true;
}

void GamePlay::createAllListener() {
  eng::TouchAllAtOnceListener* listener = eng::TouchAllAtOnceListener::create();
  listener->onBegan = [this](const std::vector<eng::Touch>& touches) {
    if (!touches.empty()) touchBegan(touches.front());
  };
  eng::InputRouter::instance().addForNode(listener, this);
}

void GamePlay::initGame() {
  Promotion::instance()->callforMoreApps();
  store().setBool(keys::hidetestbaanner, true);
  Root::getInstance()->hideAds(kBannerSlot);

  const OverlayScene overlay = addOverlayScene(this, kSceneFile, "showScreen");
  root_ = overlay.root;
  timeline_ = overlay.timeline;

  closeButton_ = eng::SceneFile::child(root_, "crossbtn");
  nextButton_ = eng::SceneFile::child(root_, "nextbtn");
  backButton_ = eng::SceneFile::child(root_, "backbtn");
  for (int i = 0; i < kTiles; ++i) {
    const std::string name = "exitAd_" + std::to_string(i);
    auto* tile = dynamic_cast<eng::Picture*>(eng::SceneFile::child(root_, name));
    if (!tile) eng::contentFault("\"%s\": node \"%s\" is not a picture", kSceneFile, name.c_str());
    tiles_[static_cast<std::size_t>(i)] = tile;
  }

  picturesDownloaded_ = store().getBool(keys::downloadmoreapps, false);
  if (!picturesDownloaded_) return;
  for (int i = 0; i < kTiles; ++i) {
    // The files come from the network: one whose download has not finished
    // or failed keeps the tile's own picture instead of ending the game.
    const std::string path = store().getString(keys::ImagePathmoregameName(i));
    if (path.empty())
      eng::log("more apps: tile %d has no downloaded picture file name stored; keeping the tile's own", i);
    else if (const std::string why = promotionpicture::showInBox(*tile(i), path); !why.empty())
      eng::log("more apps: the downloaded picture \"%s\" of tile %d cannot be shown (%s); keeping the tile's own",
               path.c_str(), i, why.c_str());
  }
}

void GamePlay::touchBegan(const eng::Touch& touch) {
  // The exit popup (drawn over the screen) or the grown-up check hears it alone.
  if (touchhold::heldByOther(this)) return;
  const eng::Vec2 p = touch.locationIn(*root_);
  auto hit = [&p](eng::Node* n) { return n->visible() && n->boundingBox().contains(p); };
  // Every test runs for the same touch, one after another.
  if (hit(closeButton_)) closeScreen();
  if (hit(nextButton_)) timeline_->play("nextScreen", false);
  if (hit(backButton_)) timeline_->play("showScreen", false);
  for (int i = 0; i < kTiles; ++i)
    if (hit(tile(i)) && picturesDownloaded_) openTile(i);
}

void GamePlay::closeScreen() {
  store().setBool(keys::MoreAppClick, true);
  Root::getInstance()->loadAds(kBannerSlot);
  Root::getInstance()->showAds(kBannerSlot);
  store().setBool(keys::hidetestbaanner, false);
  runAction(act::sequence({act::delay(kGateDelay), act::call([] { store().setBool(keys::touchState, true); })}));
  timeline_->play("Empty", false);
}

void GamePlay::openTile(int i) {
  const std::string link = store().getString(keys::moregamelinkget(i));
  // An empty link opens nothing either way (the opener ignores it).
  if (link.empty() && i >= kFirstTileSkippingEmptyLinks) return;
  eng::UrlOpener::shared().open(link);
}
