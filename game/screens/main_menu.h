// The main menu. For now a stand-in that shows the menu's backdrop and the
// sound button, so the splash has somewhere to go; the full menu with its
// choreography replaces it.
#pragma once

#include "engine/scene/stage.h"
#include "game/app/music.h"

class MainMenu : public eng::Screen, public Music {
 public:
  static eng::Stage* createScene();
  static MainMenu* create();
  bool init() override;
  void onEnter() override;
};
