// Activity 4: the mermaid dress-up, letter and meal.
//
// Stand-in until the activity is built: an empty layer in its own scene.
#pragma once

#include "engine/scene/stage.h"

class GamePlayScenceDressUp : public eng::Screen {
 public:
  static eng::Stage* createScene();
  static GamePlayScenceDressUp* create();
  bool init() override;
};
