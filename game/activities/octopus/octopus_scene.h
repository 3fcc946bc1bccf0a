// Activity 2: the octopus rescue.
//
// Stand-in until the activity is built: an empty layer in its own scene.
#pragma once

#include "engine/scene/stage.h"

class GamePlaySceneOctupusStuck : public eng::Screen {
 public:
  static eng::Stage* createScene();
  static GamePlaySceneOctupusStuck* create();
  bool init() override;
};
