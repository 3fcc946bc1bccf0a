// The level-up menu every activity shows over itself when it is finished:
// a celebration, then home, replay and next (by activity number).
//
// Stand-in until the completion menu is built: it builds an empty layer and
// runSceneNumber switches to the activity.
#pragma once

#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class ButtonMenu;
}

class LevelUp : public eng::Screen, public Music {
 public:
  // Callers pass no menu, their own layer and their activity number 1 to 4.
  static LevelUp* createLevelUp(eng::ButtonMenu* menu, eng::Node* layer, int activity);
  static LevelUp* create(eng::ButtonMenu* menu, eng::Node* layer, int activity);
  bool init(eng::ButtonMenu* menu, eng::Node* layer, int activity);

  void showLevel();
  void removenextbutton();
  // Switches to activity n (1 to 4); any other number does nothing.
  void runSceneNumber(int n);

  int activity() const { return activity_; }

 private:
  eng::Node* layer_ = nullptr;  // the activity's layer; not owned
  int activity_ = 0;
};
