// The grown-up check before a link leaves the game (the rate dialog's
// "yes", the big banner's picture, the more-apps tiles, the privacy page
// when it goes to the desktop's browser). Off by default; on when the
// stored "parentalGate" is true or the runner was given --parental-gate.
//
// While it is on, every address handed to the URL opener first puts this
// check over the running screen: two stars far apart, to be held together
// for 2 s, which a young child tapping about does not do. Holding both for
// 2 s opens the link. A touch anywhere else fails it; the cancel button,
// the back key and 15 s without passing end it too; each of these opens
// nothing and leaves the screen underneath as it was. While it shows it
// alone hears touches (game/app/touch_hold.h).
//
// Its geometry is its own (the table in parental_gate.cpp): the pictures
// are stretched to the boxes, so new art never moves what a finger must hit.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/base/geometry.h"
#include "engine/input/listeners.h"
#include "engine/scene/stage.h"

namespace eng {
class Picture;
}  // namespace eng

class ParentalGate : public eng::Screen {
 public:
  // Makes the URL opener ask this check first whenever it is on.
  static void install();
  static bool on();

  // Shows the check over the running stage; `proceed` runs if it is passed.
  static ParentalGate* ask(const std::string& address, std::function<void()> proceed);

  ~ParentalGate() override;
  bool init(const std::string& address, std::function<void()> proceed);

  static constexpr float kHoldSeconds = 2.0f;
  static constexpr float kTimeoutSeconds = 15.0f;

  // How the check ended, for the log.
  enum class Outcome { Passed, Failed, Cancelled, BackKey, TimedOut };

 private:
  void touchesBegan(const std::vector<eng::Touch>& touches);
  void touchesEnded(const std::vector<eng::Touch>& touches);
  void keyReleased(eng::KeyCode code);
  void holdChanged();
  void finish(Outcome outcome);

  std::string address_;
  std::function<void()> proceed_;
  std::array<eng::Picture*, 2> marks_{};  // "gateMarkLeft", "gateMarkRight"; not owned
  std::array<int, 2> holders_{-1, -1};    // the touch holding each mark, -1 none
  eng::Picture* progress_ = nullptr;      // "gateProgress"; not owned
  eng::ListenerId touchListenerId_ = 0;
  eng::ListenerId keyListenerId_ = 0;
  bool filling_ = false;  // both stars held: the bar fills
  bool done_ = false;
};
