// The privacy-policy popup: a white background, a panel with the privacy
// page in a web page view, and a close button. The main menu opens it and
// polls "privacyload", which the close button writes true.
//
// Closed, the layer stays in the main menu with its pictures hidden (the
// page view is removed); opening the popup again builds a new one on top.
// Its touch listener never claims a touch.
#pragma once

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class ButtonMenu;
class Picture;
class WebView;
}  // namespace eng

class nixiePolicy : public eng::Screen, public Music {
 public:
  static nixiePolicy* createnixiePolicy(eng::ButtonMenu* menu, eng::Node* owner);
  static nixiePolicy* create(eng::ButtonMenu* menu, eng::Node* owner);
  bool init(eng::ButtonMenu* menu, eng::Node* owner);
  void showpolicyBg();

  // Entry finished: the popup does nothing, not even for its children.
  void onEnterTransitionFinished() override {}

  eng::WebView* pageView() const { return pageView_; }
  eng::Picture* panel() const { return panel_; }
  eng::Picture* closeButton() const { return closeButton_; }
  eng::Picture* background() const { return background_; }

 private:
  bool touchBegan(const eng::Touch& touch);
  void closePopup();

  eng::ListenerId touchListenerId_ = 0;  // owned by the input router
  eng::Node* owner_ = nullptr;           // not owned
  eng::WebView* pageView_ = nullptr;     // not owned; null when none or removed
  eng::Picture* panel_ = nullptr;        // not owned
  eng::Picture* closeButton_ = nullptr;  // not owned
  eng::Picture* background_ = nullptr;   // not owned
};
