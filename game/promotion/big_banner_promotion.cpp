#include "game/promotion/big_banner_promotion.h"

#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"

BigBannerPromotion* BigBannerPromotion::scene(int, int) { return eng::makeObject<BigBannerPromotion>(); }

bool BigBannerPromotion::init() {
  if (!Screen::init()) return false;
  createAllListener();
  initGame();
  return true;
}

void BigBannerPromotion::createAllListener() {}

void BigBannerPromotion::initGame() { eng::Settings::instance().setBool(keys::BigBannerCross, false); }
