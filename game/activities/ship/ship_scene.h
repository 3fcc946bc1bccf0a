// Activity 3: the ship repair and rescue.
//
// Stand-in until the activity is built: an empty layer in its own scene.
#pragma once

#include "engine/scene/stage.h"

class GamePlaySceneLevel3 : public eng::Screen {
 public:
  static eng::Stage* createScene();
  static GamePlaySceneLevel3* create();
  bool init() override;
};
