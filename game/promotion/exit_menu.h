// The exit menu: the device's back key opens a popup asking whether to leave
// the game; "yes" ends the application, "no" closes the popup.
//
// Stand-in until the promotion screens are built: it opens the touch gate
// and does nothing else.
#pragma once

#include "engine/scene/stage.h"

namespace eng {
class ButtonMenu;
}

class exitMenu : public eng::Screen {
 public:
  static exitMenu* createExitMenu(eng::ButtonMenu* menu, eng::Node* owner);
  static exitMenu* create(eng::ButtonMenu* menu, eng::Node* owner);
  bool init(eng::ButtonMenu* menu, eng::Node* owner);
  void loadDefault();

 private:
  eng::ButtonMenu* menu_ = nullptr;  // not owned
  eng::Node* owner_ = nullptr;       // not owned
};
