/*
 * Drives the ship activity through injected touches and stepped frames, and answers questions
 * about what is on screen and what was heard. A test begins with start or startFromSelection,
 * which set the scene pointer that openUp and blinking rely on; openUp then closes the banner and
 * waits for the first step to be ready.
 */
#include "tests/game/ship_fixture.h"

#include <cstdlib>

#include "engine/input/input_router.h"
#include "engine/render/screen_capture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/timeline.h"
#include "engine/script/node_path.h"
#include "game/activities/ship/ship_scene.h"
#include "game/screens/selection_scene.h"

namespace gametest {

// A failed ASSERT here leaves only this helper, not the calling test, and the same holds for the
// other start helpers.
void ShipTest::start() {
  run(GamePlaySceneLevel3::createScene());
  frames(1);
  scene = runningScene();
  ASSERT_NE(scene, nullptr);
}

GamePlaySceneLevel3* ShipTest::runningScene() const {
  for (eng::Node* c : running()->children())
    if (auto* s = dynamic_cast<GamePlaySceneLevel3*>(c)) return s;
  return nullptr;
}

void ShipTest::startFromSelection() {
  run(GamePlaySceneSelection::createScene());
  frames(1);
  closeBigBanner();
  tapNode("btn3");
  ASSERT_TRUE(waitFor([this] { return screenClass() == "GamePlaySceneLevel3"; }, 2));
  scene = runningScene();
  ASSERT_NE(scene, nullptr);
}

void ShipTest::openUp() {
  closeBigBanner();
  ASSERT_TRUE(waitFor([this] { return scene->ready(0); }, 17));
}

// Counts 30 frames to the second, so 2 s allows up to 60 frames. The condition is tested before
// each frame and once more after the last.
bool ShipTest::waitFor(const std::function<bool()>& done, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
    if (done()) return true;
    frames(1);
  }
  return done();
}

void ShipTest::dragNode(const std::string& from, const std::string& onto, int steps) {
  eng::Node* a = node(from);
  eng::Node* b = node(onto);
  if (a && b) drag(eng::touchPointOf(*a), eng::touchPointOf(*b), steps);
}

// Looks for a point on the first node that the second does not cover, starting at mid-height and
// moving out to both edges. With a 100 x 200 box at the origin it tries (50, 100), then other x at
// that height, then (50, 80) and (50, 120). Both boxes must belong to existing nodes.
void ShipTest::dragFromOnly(const std::string& from, const std::string& notOn, const std::string& onto) {
  const eng::Rect mine = node(from)->worldBoundingBox();
  const eng::Rect other = node(notOn)->worldBoundingBox();
  for (float fy = 0.5f; fy > 0; fy -= 0.1f) {
    for (float fx : {0.5f, 0.1f, 0.9f, 0.3f, 0.7f}) {
      for (float y : {mine.minY() + mine.size.height * fy, mine.minY() + mine.size.height * (1 - fy)}) {
        const eng::Vec2 at{mine.minX() + mine.size.width * fx, y};
        if (other.contains(at)) continue;
        drag(at, eng::touchPointOf(*node(onto)));
        return;
      }
    }
  }
  ADD_FAILURE() << from << " lies wholly on " << notOn;
}

void ShipTest::rubNode(const std::string& from, const std::string& onto, int moves) {
  eng::Node* a = node(from);
  eng::Node* b = node(onto);
  if (!a || !b) return;
  eng::InputRouter& input = eng::InputRouter::instance();
  const eng::Vec2 centre = eng::touchPointOf(*b);
  input.injectTouchDown(0, eng::touchPointOf(*a));
  frames(1);
  for (int i = 0; i < moves; ++i) {
    // Small strokes back and forth around the centre.
    const float dx = i == 0 ? 0.0f : static_cast<float>((i % 4) - 1.5f) * 4;
    input.injectTouchMove(0, {centre.x + dx, centre.y});
    frames(1);
  }
  input.injectTouchUp(0, centre);
  frames(1);
}

// Judges by the centre of the box alone, so a node partly off the edge still counts, and a hidden
// one does too.
bool ShipTest::onScreen(const std::string& path) const {
  eng::Node* n = node(path);
  if (!n) return false;
  const eng::Vec2 c = n->worldBoundingBox().center();
  return c.x >= 0 && c.x <= 960 && c.y >= 0 && c.y <= 640;
}

// The name alone is not enough: the animation must also be running.
bool ShipTest::blinking(int timeline, const std::string& animation) const {
  const eng::Timeline* t = scene->timeline(timeline);
  return t->currentAnimation() == animation && t->playing();
}

bool ShipTest::played(const std::string& effect) const {
  for (const eng::AudioCall& c : eng::RecordingAudio::shared()->calls())
    if (c.kind == eng::AudioCall::Kind::PlayEffect && c.file == effect) return true;
  return false;
}

// Takes a looping effect as the rub sound and compares the last positions. A loop at call 4 and a
// stop at 7 give true; another loop at 9 makes it false, and so does having no loop at all.
bool ShipTest::stoppedAllEffectsSinceRub() const {
  const auto& calls = eng::RecordingAudio::shared()->calls();
  int lastRub = -1, lastStop = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i].kind == eng::AudioCall::Kind::PlayEffect && calls[i].loop) lastRub = i;
    if (calls[i].kind == eng::AudioCall::Kind::StopAllEffects) lastStop = i;
  }
  return lastRub >= 0 && lastStop > lastRub;
}

eng::Node* ShipTest::findChildNamed(const std::string& name) const { return harness::findNode(running(), name); }

// Does nothing unless the directory is set; when it is, each snapshot also steps one frame.
void ShipTest::snapshot(int step) {
  const char* dir = std::getenv("CORAL_SHIP_SHOTS");
  if (!dir) return;
  eng::captureScreen(std::string(dir) + "/step-" + std::to_string(step) + ".png", nullptr);
  frames(1);
}

}  // namespace gametest
