// The dress-up scene running headless, and the gestures its script needs:
// dressing a category, the pen, carrying a food to its mouth.
#pragma once

#include <string>

#include "engine/base/geometry.h"
#include "game/activities/dressup/dress_up_scene.h"
#include "tests/game/game_fixture.h"

namespace gametest {

class DressUpTest : public GameTest {
 protected:
  // Runs the scene as the first stage with the game's search paths; with
  // `open`, closes the big banner and waits for the wardrobe to be live.
  void start(bool open = true);
  // The game's search paths, as the application sets them at launch.
  static void useGamePaths();
  // The scene once it runs (also after it was entered some other way).
  GamePlayScenceDressUp* scene() const;

  // The centre of a node's box in design space.
  eng::Vec2 at(const std::string& path) const;
  // Opens category c (switching to the friend's panel first when c >= 4,
  // back to the mermaid's for c < 4) and drags picture k (0 ... 5, turning
  // the page for k >= 3) onto the category's drop target; waits out the
  // 1 s the scene keeps touches off.
  void dress(int c, int k);
  // Switches to wardrobe panel k (0 or 1) and waits for it to settle.
  void switchPanel(int k);
  // Taps done and waits until the pen is live (6 s).
  void finishDressing();
  // Three pen strokes and the wait until the first food is ready.
  void writeLetter();
  // Carries food f to its mouth and waits for the next food (or, after the
  // last, for the level-up menu).
  void feed(int f);
  static std::string mouthOf(int f);
  // How many times the effect was started since the test began.
  int timesPlayed(const std::string& file) const;
};

}  // namespace gametest
