// The exit menu: the device's back key (or backspace) shows a dimmed screen
// with a question panel; "yes" ends the application, "no" or the back key
// again closes the popup. While the popup shows the touch gate is closed and
// "exitVisible" is true (the big banner opens no link then).
//
// While the popup shows it alone hears touches (see game/app/touch_hold.h)
// and draws above every overlay; hidden, its buttons hear nothing. When the
// menu goes with its scene while the popup shows, "exitVisible" is written
// false, as no popup exists any more.
//
// Building it opens the touch gate (unless "isOnMain" is set). The popup's
// panel lies off screen while it is hidden.
//
// The key listener has a fixed priority, so it is not tied to this node: it
// lives until the scene removes every listener, and at the latest until the
// menu is destroyed.
#pragma once

#include <functional>

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"

namespace eng {
class ButtonMenu;
class Timeline;
}  // namespace eng

class exitMenu : public eng::Screen {
 public:
  static exitMenu* createExitMenu(eng::ButtonMenu* menu, eng::Node* owner);
  static exitMenu* create(eng::ButtonMenu* menu, eng::Node* owner);
  ~exitMenu() override;
  bool init(eng::ButtonMenu* menu, eng::Node* owner);
  void loadDefault();

  // Entry finished: the menu does nothing, not even for its children.
  void onEnterTransitionFinished() override {}

  bool showing() const { return showing_; }
  eng::Node* popup() const { return popup_; }
  eng::Node* dimmer() const { return dimmer_; }
  eng::Timeline* timeline() const { return timeline_; }
  eng::ListenerId keyListener() const { return keyListenerId_; }

  // What "yes" does after ending the director: by default the process ends
  // with status 0. Tests record the call instead; an empty function restores
  // the default.
  static void setProcessExit(std::function<void()> exitProcess);

 private:
  bool touchBegan(const eng::Touch& touch);
  void keyReleased(eng::KeyCode code);
  void openPopup();
  void closePopup();
  void hide();
  void raise(bool up);
  void writeVisible(bool on);
  void quit();
  // The delayed writes of a close, tagged so that opening cancels them.
  void runCloseWrite(float delay, std::function<void()> write);
  void openGateLater();
  void clearVisibleLater();

  eng::ListenerId touchListenerId_ = 0;  // owned by the input router
  eng::Node* owner_ = nullptr;           // not owned
  eng::Node* noButton_ = nullptr;        // "no"; not owned
  eng::Node* yesButton_ = nullptr;       // "yes"; not owned
  eng::Node* panel_ = nullptr;           // "text", parent of "yes" and "no"; not owned
  eng::ButtonMenu* menu_ = nullptr;      // disabled while the popup shows; may be null
  eng::ListenerId keyListenerId_ = 0;    // owned by the input router
  eng::Node* popup_ = nullptr;           // root of "exitMenu.csb"; not owned
  eng::Node* dimmer_ = nullptr;          // root of "Armatures/black.csb"; not owned
  eng::Timeline* timeline_ = nullptr;    // runs on popup_; not owned
  bool showing_ = false;
  bool onMain_ = false;                  // "isOnMain" when built
  bool visibleWritten_ = false;          // this menu wrote "exitVisible" true and has not cleared it
};
