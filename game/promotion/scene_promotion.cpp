/*
 * Holds a scene inert while a promotion overlay lies over it. The overlays report their closing
 * through stored flags, and the wait methods read those flags again through short delayed actions
 * on the scene's layer. enterWithPromotion has to run first, since it sets the layer and the sound
 * service that the other methods use.
 */
#include "game/promotion/scene_promotion.h"

#include "engine/action/action.h"
#include "engine/storage/settings.h"
#include "game/ads/load_ad.h"
#include "game/app/stored_keys.h"
#include "game/promotion/big_banner_promotion.h"
#include "game/promotion/exit_menu.h"
#include "game/promotion/game_play.h"

namespace act = eng::act;

namespace {
constexpr float kRecheckSeconds = 2.0f;
constexpr int kBigBannerZ = 31;
constexpr int kMoreAppsZ = 31;
constexpr int kExitMenuZ = 30;
constexpr float kExitMenuGlobalZ = 10;
}  // namespace

void ScenePromotion::enterWithPromotion(eng::Node* layer, loadAd* ads) {
  layer_ = layer;
  ads_ = ads;
  ads_->loadInterAd(layer_, nullptr);
  // Building the banner writes "BigBannerCross" false, so a value left true
  // by an earlier scene never lets this one start early.
  layer_->addChild(BigBannerPromotion::scene(1, 2), kBigBannerZ, "BigBannerPromotion");
  loadBigBanner();
}

void ScenePromotion::addExitMenu() {
  exitMenu* menu = exitMenu::createExitMenu(nullptr, layer_);
  menu->setGlobalZOrder(kExitMenuGlobalZ);
  layer_->addChild(menu, kExitMenuZ, "exitMenu");
}

void ScenePromotion::loadBigBanner() {
  promotionBusy_ = true;
  // The first look happens at once, later ones 2 s apart: a banner closed 3 s after entry is
  // noticed at 4 s.
  if (!eng::Settings::instance().getBool(keys::BigBannerCross, false)) {
    layer_->runAction(act::sequence({act::delay(kRecheckSeconds), act::call([this] { loadBigBanner(); })}));
    return;
  }
  // Cleared before the opening sequence, so a sequence that sets the scene busy again keeps that
  // state.
  promotionBusy_ = false;
  openingSequence();
}

void ScenePromotion::moreappCheck() {
  if (eng::Settings::instance().getBool(keys::MoreAppClick, false)) {
    promotionBusy_ = false;
    return;
  }
  layer_->runAction(act::sequence({act::delay(kRecheckSeconds), act::call([this] { moreappCheck(); })}));
}

void ScenePromotion::openMoreApps() {
  promotionBusy_ = true;
  ads_->stopAllEffect();
  ads_->playEffect("sounds/selection.mp3");
  // Written before the wait starts, so a value left true never ends it early.
  eng::Settings::instance().setBool(keys::MoreAppClick, false);
  // This first look reads the false just written, so it schedules the next one.
  moreappCheck();
  layer_->addChild(GamePlay::scene(1, 2), kMoreAppsZ, "GamePlay");
}
