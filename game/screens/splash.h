// The first scene of every launch: clears the promotion values the last run
// left behind, shows the loading screen and its animation for 3 s, then
// fades to the main menu. Touches are held off the whole time.
#pragma once

#include "engine/scene/stage.h"
#include "game/ads/load_ad.h"

namespace eng {
class Timeline;
}

class Splash : public eng::Screen, public loadAd {
 public:
  static eng::Stage* createScene();
  static Splash* create();
  bool init() override;

  void showLoading();
  void makeLoad();

 private:
  eng::Node* loading_ = nullptr;          // owned by this layer once added
  eng::Timeline* loadingTimeline_ = nullptr;  // owned by the node that runs it
};
