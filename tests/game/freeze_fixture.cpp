/*
 * Drives the frozen fish scene through injected touches and reads the result back from its nodes
 * and the recorded audio calls. The gestures build on press() and lift(), which share touch id 0,
 * so a press needs its lift before the next gesture starts. play() walks the rows of steps() in
 * order: it checks the armed node, acts, then advances the clock by the row's settle time. The
 * node queries return a fallback value when a path finds nothing, so a lost node shows up as a
 * failed expectation.
 */
#include "tests/game/freeze_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"
#include "game/activities/freeze/freeze_scene.h"

namespace freezetest {

void Freeze::start() {
  run(GamePlaySceneFreeze::createScene());
  frames(1);
}

void Freeze::open() {
  start();
  closeBigBanner();
  // The extra 0.1 s puts the clock past the 6 s mark, before which no step reacts as armed.
  advance(6.1);
}

// Looks only among the direct children of the running stage, and gives null once another screen
// has replaced this one.
GamePlaySceneFreeze* Freeze::scene() const {
  for (eng::Node* c : running()->children())
    if (auto* s = dynamic_cast<GamePlaySceneFreeze*>(c)) return s;
  return nullptr;
}

eng::Vec2 Freeze::at(const std::string& path) const {
  eng::Node* n = node(path);
  // A missing node gives a point far outside the 960 by 640 screen, so the touch lands on nothing.
  return n ? eng::touchPointOf(*n) : eng::Vec2{-1000, -1000};
}

// Counts running actions of whatever kind, so a tool gliding home also passes as pulsing; let the
// glide end before asking.
bool Freeze::pulsing(const std::string& path) const {
  eng::Node* n = node(path);
  return n && n->runningActionCount() > 0;
}

bool Freeze::shown(const std::string& path) const {
  eng::Node* n = node(path);
  return n && n->visibleInTree();
}

void Freeze::rub(eng::Vec2 from, const std::string& target, int moves) {
  eng::Node* t = node(target);
  if (!t) return;
  const eng::Rect box = t->worldBoundingBox();
  const eng::Vec2 c = box.center();
  // A quarter of the width to either side stays inside the box. With moves = 3 the points are c, c
  // - dx, c + dx, c - dx, so the target receives moves + 1 touches.
  const float dx = box.size.width / 4;
  std::vector<eng::Vec2> points{c};
  for (int i = 0; i < moves; ++i) points.push_back({c.x + (i % 2 ? dx : -dx), c.y});
  press(from, points);
  lift(points.back());
}

void Freeze::press(eng::Vec2 from, const std::vector<eng::Vec2>& points) {
  eng::InputRouter& input = eng::InputRouter::instance();
  input.injectTouchDown(0, from);
  // One frame per event lets the scene handle each point on its own.
  frames(1);
  for (eng::Vec2 p : points) {
    input.injectTouchMove(0, p);
    frames(1);
  }
}

void Freeze::lift(eng::Vec2 where) {
  eng::InputRouter::instance().injectTouchUp(0, where);
  frames(1);
}

float Freeze::barFill() const {
  eng::Node* inner = node("bar/inner");
  // -1 marks a missing bar, since 0 is a valid empty one.
  return inner ? inner->scaleX() : -1;
}

int Freeze::played(const std::string& file) const {
  int n = 0;
  for (const eng::AudioCall& c : eng::RecordingAudio::shared()->calls())
    n += c.kind == eng::AudioCall::Kind::PlayEffect && c.file == file;
  return n;
}

// The rows are built once and shared. Their actions look positions up when they run, so a node
// that has moved since is touched where it is now. The lambdas keep bare pointers, so paths passed
// to them must be string literals.
const std::vector<Freeze::Step>& Freeze::steps() {
  auto tapAt = [](const char* path) { return [path](Freeze& f) { f.tapNode(path); }; };
  auto dragTo = [](const char* tool, const char* target) {
    return [tool, target](Freeze& f) { f.drag(f.at(tool), f.at(target)); };
  };
  auto litter = [](const char* item) { return [item](Freeze& f) { f.drag(f.at(item), f.at("binBack")); }; };
  static const std::vector<Step> table = {
      {"0 first tray button", "grid/btn1", tapAt("grid/btn1"), 2.1},
      {"1 switch on", "on", tapAt("on"), 11.5},
      {"2 switch off", "off", tapAt("off"), 2.1},
      {"3 bowl onto the jug's spout", nullptr, dragTo("bowl", "jugPart"), 7.8},
      {"4 tick after pouring", "tickBtn", tapAt("tickBtn"), 1.2},
      {"5 jug onto ice block 1", "jug", dragTo("jug", "stuck1"), 6.8},
      {"6 jug onto ice block 2", "jug", dragTo("jug", "stuck2"), 6.8},
      {"7 jug onto ice block 3", "jug", dragTo("jug", "stuck3"), 6.8},
      {"8 jug onto ice block 4", "jug", dragTo("jug", "stuck4"), 6.8},
      {"9 jug onto the tick's place", "jug", dragTo("jug", "tickBtn"), 8.8},
      {"10 second tray button", "grid/btn2", tapAt("grid/btn2"), 3.1},
      {"11 litter 1", "b1", litter("b1"), 1.6},
      {"11 litter 2", "b2", litter("b2"), 1.6},
      {"11 litter 3", "b3", litter("b3"), 1.6},
      {"11 litter 4", "b4", litter("b4"), 1.6},
      {"11 litter 5", "b5", litter("b5"), 1.6},
      {"11 litter 6", "b6", litter("b6"), 3.3},
      {"12 third tray button", "grid/btn3", tapAt("grid/btn3"), 3.1},
      {"13 brush over the dust", nullptr, [](Freeze& f) { f.rub(f.at("brush"), "dust", 260); }, 1.0},
      {"14 fourth tray button", "grid/btn4", tapAt("grid/btn4"), 5.1},
      {"15 glue onto nail spot 1", nullptr, dragTo("glue", "dum1"), 5.8},
      {"16 part 1 onto nail spot 1", nullptr, dragTo("part1", "dum1"), 1.8},
      {"17 part 2 onto nail spot 2", nullptr, dragTo("part2", "dum2"), 2.3},
      {"18 tick after the house", nullptr, tapAt("tickBtn"), 5.6},
      {"19 bandage over the rash", "grid/btn5", [](Freeze& f) { f.rub(f.at("grid/btn5"), "dummy", 260); }, 1.0},
      {"20 sixth tray button", "grid/btn6", tapAt("grid/btn6"), 3.1},
      {"21 syringe", nullptr, tapAt("sringe"), 7.6},
      {"22 seventh tray button", "grid/btn7", tapAt("grid/btn7"), 1.1},
      {"23 a colour from each page",
       nullptr,
       [](Freeze& f) {
         // The last pick counts: br5 is replaced by br2, which leaves the brush with picture 2.
         f.tapNode("gridBtn2");
         f.tapNode("br5");
         f.tapNode("gridBtn1");
         f.tapNode("br2");
       },
       0.1},
      {"24 tick after the colour", nullptr, tapAt("tickBtn"), 1.1},
      {"25 paintbrush over the house", nullptr, [](Freeze& f) { f.rub(f.at("paintbrush"), "stuck5/house", 260); },
       1.0},
      {"26 eighth tray button", "grid/btn8", tapAt("grid/btn8"), 1.1},
      // "home5" lies clear of the tick's place, so the tick of step 28 is
      // tapped on its own ("home4" would confirm in the same touch).
      {"27 a home from the second page",
       nullptr,
       [](Freeze& f) {
         f.tapNode("homeBtn2");
         f.tapNode("home5");
       },
       0.1},
      {"28 tick after the home", nullptr, tapAt("tickBtn"), 2.6},
  };
  return table;
}

void Freeze::play(int from, int to) {
  const std::vector<Step>& table = steps();
  // `to` is exclusive. The 34 rows end at row(29) = 34, so play(28, 29) runs just the last step.
  const int end = std::min(row(to), int(table.size()));
  for (int i = row(from); i < end; ++i) {
    const Step& s = table[std::size_t(i)];
    const int step = std::atoi(s.what);
    // atoi reads the number that opens the title, so a title must start with its step. Comparing
    // it with the row before gives one picture per step, even where a step has several rows.
    if (step % 4 == 0 && (i == 0 || std::atoi(table[std::size_t(i - 1)].what) != step)) screenshot(step);
    if (s.armed) {
      EXPECT_TRUE(pulsing(s.armed)) << "before step " << s.what << ": " << s.armed << " does not pulse";
    }
    s.act(*this);
    advance(s.settle);
  }
}

void Freeze::screenshot(int step) {
  const char* dir = std::getenv("FREEZE_SHOTS");
  if (!dir || !*dir) return;
  // Created on the first picture and reused for later ones.
  if (!renderer_) {
    device_ = eng::createRenderDevice(eng::RenderBackend::Headless, {960, 640}, "");
    ASSERT_NE(device_, nullptr);
    renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
  }
  char name[32];
  std::snprintf(name, sizeof name, "/step-%02d.png", step);
  EXPECT_NE(renderer_->captureNow(dir + std::string(name)), "") << name;
}

void Freeze::TearDown() {
  // The renderer was built on the device, so it has to go first.
  renderer_.reset();
  device_.reset();
  GameTest::TearDown();
}

}  // namespace freezetest
