// Activity 1: the frozen fish rescue.
//
// Stand-in until the activity is built: an empty layer in its own scene.
#pragma once

#include "engine/scene/stage.h"

class GamePlaySceneFreeze : public eng::Screen {
 public:
  static eng::Stage* createScene();
  static GamePlaySceneFreeze* create();
  bool init() override;
};
