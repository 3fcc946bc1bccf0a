// The more-apps screen: paged pictures of the maker's other games. Writes
// "MoreAppClick" true when its close button is touched.
//
// Stand-in until the promotion screens are built: it shows nothing.
#pragma once

#include "engine/scene/stage.h"

class GamePlay : public eng::Screen {
 public:
  // The two numbers have no effect; every caller passes 1 and 2.
  static GamePlay* scene(int a, int b);
  bool init() override;
  void createAllListener();
  void initGame();
};
