// The frozen fish scene under test: built in its own stage, entered, and
// played by touches only. The script's 29 steps are one table; a test plays
// it up to the step it is about and then acts as a child would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "tests/game/game_fixture.h"

namespace eng {
class Node;
}
class GamePlaySceneFreeze;

namespace freezetest {

class Freeze : public gametest::GameTest {
 protected:
  // Runs a new scene and lets it enter (the big banner is up).
  void start();
  // start(), the big banner closed and the 6 s wait: step 0 is armed.
  void open();
  GamePlaySceneFreeze* scene() const;

  // Where a child touches the node (the centre of its box on screen).
  eng::Vec2 at(const std::string& path) const;
  // True while the node runs an action (a pulse, or a move home).
  bool pulsing(const std::string& path) const;
  bool shown(const std::string& path) const;
  // Finger down at `from`, one move onto the target's centre, then `moves`
  // small moves that stay inside the target's box, finger up.
  void rub(eng::Vec2 from, const std::string& target, int moves);
  // Finger down at `from`, moves (one frame apart) through `points`, no up.
  void press(eng::Vec2 from, const std::vector<eng::Vec2>& points = {});
  void lift(eng::Vec2 where);
  // The rub bar's fill (the inner's horizontal scale).
  float barFill() const;
  // How often the sound was played since the test began.
  int played(const std::string& file) const;

  struct Step {
    const char* what;
    const char* armed;  // the node that must pulse before the step, or null
    std::function<void(Freeze&)> act;
    double settle;  // seconds until the next step is armed
  };
  static const std::vector<Step>& steps();
  // The table's first row for a step of the script (step 11 has six rows,
  // one per piece of litter).
  static int row(int step) { return step <= 11 ? step : step + 5; }
  // Plays the script from the start of step `from` to the start of step
  // `to` (open() comes first). With FREEZE_SHOTS set to a folder, every
  // fourth step is drawn headless into it first ("step-08.png").
  void play(int from, int to);
  void TearDown() override;

 private:
  void screenshot(int step);
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
};

}  // namespace freezetest
