#include "game/promotion/big_banner_promotion.h"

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
constexpr const char* kSceneFile = "promotion/BigBannerland.csb";
constexpr int kBannerSlot = 1;
constexpr float kCrossDrop = 90;       // the close button sits this much lower than authored
constexpr float kGateDelay = 0.5f;     // the touch gate opens this long after closing
eng::Settings& store() { return eng::Settings::instance(); }
}  // namespace

BigBannerPromotion* BigBannerPromotion::scene(int, int) { return eng::makeObject<BigBannerPromotion>(); }

bool BigBannerPromotion::init() {
  if (!Screen::init()) return false;
  setName("BigBannerPromotion");
  createAllListener();
  initGame();
  return true;
}

void BigBannerPromotion::createAllListener() {
  eng::TouchAllAtOnceListener* listener = eng::TouchAllAtOnceListener::create();
  listener->onBegan = [this](const std::vector<eng::Touch>& touches) {
    if (!touches.empty()) touchBegan(touches.front());
  };
  eng::InputRouter::instance().addForNode(listener, this);
}

void BigBannerPromotion::initGame() {
  Root::getInstance()->hideAds(kBannerSlot);
  Promotion::instance()->callForLinks();
  // A value left true by an earlier scene must not let this one start early.
  store().setBool(keys::BigBannerCross, false);

  const OverlayScene overlay = addOverlayScene(this, kSceneFile, "ShowAdd");
  root_ = overlay.root;
  timeline_ = overlay.timeline;

  closeButton_ = eng::SceneFile::child(root_, "cross");
  closeButton_->setPosition(closeButton_->position().x, closeButton_->position().y - kCrossDrop);
  picture_ = dynamic_cast<eng::Picture*>(eng::SceneFile::child(root_, "white"));
  if (!picture_) eng::contentFault("\"%s\": node \"white\" is not a picture", kSceneFile);

  pictureDownloaded_ = store().getBool(keys::downloadBigBanner, false);
  if (pictureDownloaded_) {
    // The file comes from the network: one that cannot be read leaves the
    // banner's own picture in place instead of ending the game.
    const std::string path = store().getString(keys::ImagePathgameName(1));
    if (path.empty()) eng::log("big banner: the downloaded picture has no file name stored; keeping the banner's own");
    else if (const std::string why = promotionpicture::showInBox(*picture_, path); !why.empty())
      eng::log("big banner: the downloaded picture \"%s\" cannot be shown (%s); keeping the banner's own",
               path.c_str(), why.c_str());
  }
}

void BigBannerPromotion::touchBegan(const eng::Touch& touch) {
  // The exit popup (drawn over the banner) or the grown-up check hears it alone.
  if (touchhold::heldByOther(this)) return;
  const eng::Vec2 p = touch.locationIn(*root_);
  playEffect("sounds/selection.mp3");
  // Both tests run for the same touch: a touch where the two boxes overlap
  // closes the banner and may open the link too.
  if (closeButton_->visible() && closeButton_->boundingBox().contains(p)) closeBanner();
  if (picture_->visible() && picture_->boundingBox().contains(p)) openPromotedGame();
}

void BigBannerPromotion::closeBanner() {
  store().setBool(keys::BigBannerCross, true);
  runAction(act::sequence({act::delay(kGateDelay), act::call([] { store().setBool(keys::touchState, true); })}));
  timeline_->play("Empty", false);
  Root::getInstance()->loadAds(kBannerSlot);
  Root::getInstance()->showAds(kBannerSlot);
}

void BigBannerPromotion::openPromotedGame() {
  if (store().getBool(keys::exitVisible, false)) return;  // the exit popup is up
  if (!pictureDownloaded_) return;                        // the banner's own picture links nowhere
  const std::string link = store().getString(keys::BiggBannerlinkget0);
  if (!link.empty()) eng::UrlOpener::shared().open(link);
}
