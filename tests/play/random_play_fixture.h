// Random play: the game from its launch, driven by a seeded stream of taps,
// drags, rubs, two fingers at once, back keys, trips to the background and
// waits, the way a
// small child (or a cat) would play it. Touches go mostly to the boxes of
// nodes that are visible on the running stage, most of those to small nodes
// that are moving (an armed step pulses, a hand hint bobs), so a run gets deep into the screens'
// scripts; the exit popup's "yes" is never touched, so a run plays
// on for its whole time.
//
// A run is reproducible from its seed alone: the driver draws from its own
// generator seeded with it, the game's lrand48 is seeded with it, and time
// is the fixed frame step. Every failure names the seed and the last
// things the driver did.
//
// The promotion feeds are taken as arrived (pictures and links stored as the
// feed client stores them), so the big banner and the more-apps tiles link
// out as on a device that is online.
//
// Checked during a run: the release pool is empty at the end of every
// frame, the game never ends by itself, and no link opens but through a
// touch inside that link's own button (the rate dialog's "yes", the privacy
// button, the big banner's picture, the tile of that game); with the
// grown-up check on, no link opens at all. Checked after it: no listener
// is left on a node that is off the running stage, no action on a node
// outside the stage, and the stored settings reopen from their file with
// every value the game holds. The sanitizer build adds use-after-free,
// leaks and undefined behaviour.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "tests/game/game_fixture.h"

namespace eng {
class Node;
class Stage;
}  // namespace eng

namespace randomplay {

// A screen a run starts on, once the launch has reached the main menu.
struct StartScreen {
  const char* name;
  std::function<eng::Stage*()> make;  // null: stay on the main menu
};

class RandomPlay : public gametest::GameTest {
 public:
  // The checks after a run (public for the test that checks them).
  void checkAfterRun();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Launches, puts up `start` and plays for `seconds` of game time.
  void play(std::uint64_t seed, const StartScreen& start, double seconds);
  // The grown-up check before links (the stored "parentalGate"), from the
  // launch of the next run on.
  void setParentalGate(bool on) { parentalGate_ = on; }
  // Launches and plays for `seconds`, then opens the exit popup and
  // confirms "yes": the game must end, once.
  void playAndQuit(std::uint64_t seed, const StartScreen& start, double seconds);


  // Game time the driver has stepped (background time included).
  double played() const { return frames_ * harness::kFrame; }
  int processExits() const { return processExits_; }

 private:
  void begin(std::uint64_t seed, const StartScreen& start);
  void randomGesture();
  // A run that has been away from its start screen for a while goes back
  // to a new one, so each run spends most of its time deep in its screen.
  void comeBack();
  // One frame step, with the per-frame checks.
  void step();
  void wait(double seconds);
  void touchDown(eng::Vec2 p);
  // A finger lands; any link it opens must be the link of a button under it.
  void fingerDown(int finger, eng::Vec2 p);
  void pretendFeedsArrived();
  void touchMove(eng::Vec2 p);
  void touchUp();
  void key(eng::KeyCode code);

  // Nodes of the running stage that are shown, with a box on the screen.
  std::vector<eng::Node*> visibleNodes() const;
  // A point in the node's box (or anywhere for null), never on "yes".
  eng::Vec2 pointIn(const eng::Node* node);
  eng::Node* anyVisible();
  // The point, or another one when it lies on "yes" now.
  eng::Vec2 awayFromYes(eng::Vec2 p);
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  void note(const std::string& what);
  void noteScreen();
  void summary() const;
  // The failure text: seed, start, game time and the last steps.
  std::string where() const;

  std::mt19937_64 rng_;
  std::uint64_t seed_ = 0;
  std::string start_;
  StartScreen startScreen_;
  std::string startClass_;   // the start screen's class, once it is up
  double awaySince_ = -1;    // game time the run left the start screen
  long long frames_ = 0;
  bool fingerDown_ = false;
  bool quitting_ = false;  // the one run that confirms "yes"
  int processExits_ = 0;
  std::deque<std::string> recent_;
  long gestures_ = 0;
  std::vector<std::string> screensSeen_;  // class names of the screens the run reached
  bool parentalGate_ = false;
};

}  // namespace randomplay
