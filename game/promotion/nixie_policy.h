// The privacy-policy popup: the privacy page in a web page view with a close
// button. Writes "privacyload" true when closed.
//
// Stand-in until the promotion screens are built: it shows nothing.
#pragma once

#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class ButtonMenu;
}

class nixiePolicy : public eng::Screen, public Music {
 public:
  static nixiePolicy* createnixiePolicy(eng::ButtonMenu* menu, eng::Node* owner);
  static nixiePolicy* create(eng::ButtonMenu* menu, eng::Node* owner);
  bool init(eng::ButtonMenu* menu, eng::Node* owner);
  void showpolicyBg();

 private:
  eng::Node* owner_ = nullptr;  // not owned
};
