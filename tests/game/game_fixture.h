// The game booted headless: memory store, recording audio, no host, no
// network; the launch goes through the native entry as on a device.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/geometry.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/base/trace.h"
#include "engine/core/app_base.h"
#include "engine/core/engine.h"
#include "engine/host/host_bridge.h"
#include "engine/input/input_router.h"
#include "engine/network/transport.h"
#include "engine/storage/settings.h"
#include "tests/harness/harness.h"

class Music;

namespace gametest {

// Thrown by GameTest::node() for a path that names no node: the test fails
// with the path and the reason (GoogleTest reports the exception) instead
// of crashing on a null node.
struct MissingNode : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class GameTest : public harness::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's native entry, then the engine's "launching has finished".
  void launch();
  eng::RecordingAudio& audio() { return *eng::RecordingAudio::shared(); }
  eng::Settings& store() { return eng::Settings::instance(); }
  // The class name of the running stage's screen layer.
  std::string screenClass() const;
  // Trace lines without their time stamps.
  const std::vector<std::string>& traces() const { return traces_; }
  bool traced(const std::string& line) const;

  // --- touches, as a child makes them (design coordinates, one finger) -------
  // The node a script path names under the running stage (see node_path.h);
  // throws MissingNode, which fails the test, when there is none.
  eng::Node* node(const std::string& path) const;
  void tap(eng::Vec2 at);
  void tapNode(const std::string& path);
  // Finger down at `from`, `steps` moves to `to` one frame apart, finger up.
  void drag(eng::Vec2 from, eng::Vec2 to, int steps = 10);
  // Pieces of litter, one after the other, let go away from "binBack" and
  // picked up again before the pulse of their release is due (6 frames):
  // 1, 3 and 5 frames after it and held 0.8 s, then 1 frame after it and
  // let go again at once. Each must stay under the finger, shown, with
  // nothing moving or pulsing it; let go again, it must pulse from 0.2 s
  // after that release and only so, frame by frame like a pulse that
  // `layer` (the same object as `sound`) starts then.
  void expectLitterStillInTheHand(eng::Node* layer, Music& sound, const std::array<const char*, 4>& items);
  // Touches the big banner's close button and waits for the scene's next
  // 2 s check to see it.
  void closeBigBanner();

 private:
  std::vector<std::string> traces_;
};

}  // namespace gametest
