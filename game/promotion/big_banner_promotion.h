// The big banner: a full-screen promoted-game picture that comes up on every
// entry of the selection screen and of each activity. Writes "BigBannerCross"
// false when built and true when its close button is touched.
//
// Stand-in until the promotion screens are built: it writes the flag and
// shows nothing.
#pragma once

#include "engine/scene/stage.h"
#include "game/app/music.h"

class BigBannerPromotion : public eng::Screen, public Music {
 public:
  // The two numbers have no effect; every caller passes 1 and 2.
  static BigBannerPromotion* scene(int a, int b);
  bool init() override;
  void createAllListener();
  void initGame();
};
