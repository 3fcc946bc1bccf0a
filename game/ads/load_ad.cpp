/*
 * Covers a scene with a loading picture and a filling bar while an interstitial is requested and
 * then shown. loadInterAd stores the owner and menu, and showImage builds the overlay and starts
 * two independent timers, one on the bar and one on the owner. The bar's timer ends in
 * removeOverlay, which gives the menu back.
 */
#include "game/ads/load_ad.h"

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/scene/picture.h"
#include "engine/scene/progress_bar.h"
#include "engine/storage/settings.h"
#include "engine/ui/button_menu.h"
#include "game/ads/root.h"
#include "game/app/stored_keys.h"

namespace act = eng::act;

namespace {
constexpr int kInterstitial = 2;
}

// showImage dereferences owner_, which starts null, so this must run before any direct call to it.
void loadAd::loadInterAd(eng::Node* owner, eng::ButtonMenu* menu) {
  owner_ = owner;
  menu_ = menu;
  showImage();
}

void loadAd::showImage() {
  eng::Settings& store = eng::Settings::instance();

  background_ = eng::Picture::create("promotion/Adloading/bg.png");
  background_->setPosition(0, 0);
  background_->setAnchor({0, 0});
  owner_->addChild(background_, 33);  // above the big banner (31) and the exit menu (30)

  store.setBool(keys::BigBannerload, false);
  if (menu_) menu_->setEnabled(false);
  Root::getInstance()->loadAds(kInterstitial);

  const eng::Size visible = eng::Engine::instance().visibleSize();
  // 16% of the height above the bottom edge: a height of 1000 gives 500 - 340 = 160.
  centre_ = {visible.width / 2, visible.height * 0.5f - visible.height * 34 / 100};
  store.setBool(keys::isOnLoading, true);

  strip_ = eng::Picture::create("promotion/Adloading/strip.png");
  strip_->setPosition(centre_);
  background_->addChild(strip_, 3);

  bar_ = eng::ProgressBar::create(eng::Picture::create("promotion/Adloading/bar.png"));
  bar_->setPosition(centre_);
  bar_->setChangeRate({1, 0});
  bar_->setMidpoint({0, 0.5f});
  bar_->setPercentage(0);
  background_->addChild(bar_, 5);

  const int useCase = store.getInt(keys::useCase, 2);
  store.setInt(keys::load, 1);
  // Reads back the 1 stored just above, so the bar fills in 1 second and the overlay goes after 1
  // + 1 + 0.2 = 2.2 seconds.
  const int fillSeconds = store.getInt(keys::load, 5);
  const int show = store.getInt(keys::show, 1);

  if (useCase == 1 || useCase == 2) {
    // The last step captures this, so the object must outlive the sequence.
    bar_->runAction(act::sequence({
        act::delay(1.0f),
        act::progressFromTo(float(fillSeconds), bar_->percentage(), 100),
        act::call([] { eng::Settings::instance().setBool(keys::isOnLoading, false); }),
        act::delay(0.2f),
        act::call([this] { removeOverlay(); }),
    }));
    // Runs on the owner, so a stored show of 3 still fires at 4 seconds, after the overlay has
    // gone.
    owner_->runAction(act::sequence({
        act::delay(float(show) + 1.0f),  // in float: a stored INT_MAX must not overflow
        act::call([] { Root::getInstance()->showAds(kInterstitial); }),
    }));
  }
  // Any other use case schedules nothing: the picture stays until the scene is left.
}

void loadAd::removeOverlay() {
  background_->removeFromParent(true);
  background_ = nullptr;
  strip_ = nullptr;
  bar_ = nullptr;
  if (menu_) menu_->setEnabled(true);
  eng::Settings::instance().setBool(keys::BigBannerload, true);
}
