// The ship-repair scene under test: started on its own stage, with touches
// aimed at its nodes and waits for what the child would see next.
#pragma once

#include <functional>
#include <string>

#include "tests/game/game_fixture.h"

class GamePlaySceneLevel3;

namespace gametest {

class ShipTest : public GameTest {
 protected:
  // Runs a new ship-repair scene; `scene` is its layer.
  void start();
  // The road a child takes: the activity selection, its big banner closed,
  // its third button, then the ship-repair scene once the fade has ended.
  void startFromSelection();
  // The ship-repair layer of the running stage, or null.
  GamePlaySceneLevel3* runningScene() const;
  // Closes the big banner and waits until tool button 1 pulses.
  void openUp();
  // Steps frames until `done` holds, at most `seconds`; whether it held.
  bool waitFor(const std::function<bool()>& done, double seconds);

  // Finger down on `from`, moves onto `onto`, up (as GameTest::drag).
  void dragNode(const std::string& from, const std::string& onto, int steps = 10);
  // As dragNode, from a point of `from` that does not lie on `not` (items at
  // rest overlap); fails the test when there is none.
  void dragFromOnly(const std::string& from, const std::string& notOn, const std::string& onto);
  // Finger down on `from`, then `moves` moves that all land inside `onto`'s
  // box (the first straight onto its centre), then up.
  void rubNode(const std::string& from, const std::string& onto, int moves);

  // The centre of the node's box lies on the screen.
  bool onScreen(const std::string& path) const;
  // The timeline (0 main, 1 to 3 working) plays this animation.
  bool blinking(int timeline, const std::string& animation) const;
  bool played(const std::string& effect) const;
  // All effects were stopped after the last rub sound started.
  bool stoppedAllEffectsSinceRub() const;
  eng::Node* findChildNamed(const std::string& name) const;
  // With CORAL_SHIP_SHOTS set to a folder, saves the screen as "step-N.png".
  void snapshot(int step);

  GamePlaySceneLevel3* scene = nullptr;
};

}  // namespace gametest
