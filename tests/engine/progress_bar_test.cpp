// Progress bars: the shown rectangle for each midpoint and change rate, the
// part of the picture drawn, and the progress action.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/action/action.h"
#include "engine/image/image.h"
#include "engine/render/canvas.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::ProgressBar;
using eng::Rect;
using eng::Vec2;

// Left edge, bottom edge and size fix the whole rectangle. The tolerance of 1e-3 absorbs float
// rounding from scaling by percentages and midpoints.
void expectRect(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.minX(), b.minX(), 1e-3);
  EXPECT_NEAR(a.minY(), b.minY(), 1e-3);
  EXPECT_NEAR(a.size.width, b.size.width, 1e-3);
  EXPECT_NEAR(a.size.height, b.size.height, 1e-3);
}

class Progress : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    // The picture goes into the cache under the very name the bar is created with on the next
    // line, so this must come first.
    eng::ImageCache::instance().put("bar.png", eng::Image::solid(200, 20, {255, 0, 0, 255}, "bar.png"));
    bar_ = ProgressBar::create("bar.png");
  }
  // gtest builds a new fixture for each test, so no test sees the percentage, midpoint or rate
  // another one set.
  ProgressBar* bar_ = nullptr;
};

// On each axis the expected share is 1 - rate + rate x percent, and the midpoint splits what is
// left over. From the middle at 50 %: width 200 x 0.5 = 100, left edge 0.5 x (200 - 100) = 50. A
// rate of 0 gives the full extent, and 0.5 at 0 % gives half, 100 wide.
TEST_F(Progress, ShownRectFollowsPercentageMidpointAndRate) {
  struct Case {
    const char* what;
    Vec2 midpoint, rate;
    float percent;
    Rect shown;
  };
  // The picture is 200 x 20.
  const Case cases[] = {
      {"from the left, empty", {0, 0.5f}, {1, 0}, 0, {0, 0, 0, 20}},
      {"from the left, a quarter", {0, 0.5f}, {1, 0}, 25, {0, 0, 50, 20}},
      {"from the left, full", {0, 0.5f}, {1, 0}, 100, {0, 0, 200, 20}},
      {"from the right, a quarter", {1, 0.5f}, {1, 0}, 25, {150, 0, 50, 20}},
      {"from the middle, half", {0.5f, 0.5f}, {1, 0}, 50, {50, 0, 100, 20}},
      {"upwards from the bottom", {0.5f, 0}, {0, 1}, 50, {0, 0, 200, 10}},
      {"both axes from the centre", {0.5f, 0.5f}, {1, 1}, 50, {50, 5, 100, 10}},
      {"half rate starts half shown", {0, 0.5f}, {0.5f, 0}, 0, {0, 0, 100, 20}},
      {"above 100 is full", {0, 0.5f}, {1, 0}, 150, {0, 0, 200, 20}},
      {"below 0 is empty", {0, 0.5f}, {1, 0}, -10, {0, 0, 0, 20}},
      {"NaN is empty", {0, 0.5f}, {1, 0}, std::nanf(""), {0, 0, 0, 20}},
      {"out-of-range midpoint is clamped", {-3, 0.5f}, {1, 0}, 25, {0, 0, 50, 20}},
  };
  // One bar serves all cases, so each sets all three values and nothing carries over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bar_->setMidpoint(c.midpoint);
    bar_->setChangeRate(c.rate);
    bar_->setPercentage(c.percent);
    expectRect(bar_->shownRect(), c.shown);
  }
}

struct Drawn {
  Rect source, dest;
};

// Keeps only the rectangles of image draws, in call order, and drops transform, colour and
// opacity. Entries pile up until the test clears them.
class RecordingCanvas : public eng::Canvas {
 public:
  void drawImage(const eng::Image&, const Rect& source, const Rect& dest, const eng::Affine&, eng::Color3,
                 std::uint8_t) override {
    drawn.push_back({source, dest});
  }
  void fillRect(const Rect&, const eng::Affine&, eng::Color4) override {}
  void drawText(const char*, Vec2, float, const eng::Affine&, eng::Color4) override {}
  std::vector<Drawn> drawn;
};

TEST_F(Progress, DrawsTheMatchingPartOfThePicture) {
  bar_->setMidpoint({0, 0.5f});
  bar_->setChangeRate({1, 0});
  RecordingCanvas canvas;
  // The percentage has not been set yet, so this draws a new bar at its starting value. An empty
  // bar must make no image call at all, not one with zero width.
  bar_->draw(canvas, bar_->nodeToWorld(), 255);
  EXPECT_TRUE(canvas.drawn.empty()) << "nothing at 0 %";

  bar_->setPercentage(40);
  bar_->draw(canvas, bar_->nodeToWorld(), 255);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  expectRect(canvas.drawn[0].source, {0, 0, 80, 20});
  expectRect(canvas.drawn[0].dest, {0, 0, 80, 20});

  // Growing upwards: the shown bottom part is the bottom rows of the image,
  // whose rows run top-down.
  canvas.drawn.clear();
  bar_->setMidpoint({0.5f, 0});
  bar_->setChangeRate({0, 1});
  bar_->setPercentage(25);
  bar_->draw(canvas, bar_->nodeToWorld(), 255);
  ASSERT_EQ(canvas.drawn.size(), 1u);
  // 25 % of 20 rows is 5. The destination counts up from the bottom, so it starts at 0; the source
  // counts down from the top, so it starts at 20 - 5 = 15.
  expectRect(canvas.drawn[0].source, {0, 15, 200, 5});
  expectRect(canvas.drawn[0].dest, {0, 0, 200, 5});
}

TEST_F(Progress, ProgressActionFillsOverItsDurationAndStopsAtTheEnd) {
  eng::Stage* stage = eng::Stage::create();
  run(stage);
  stage->addChild(bar_);
  bar_->setMidpoint({0, 0.5f});
  bar_->setChangeRate({1, 0});
  bar_->runAction(eng::act::sequence({eng::act::delay(1), eng::act::progressFromTo(1, 0, 100)}));
  advance(1);
  EXPECT_FLOAT_EQ(bar_->percentage(), 0);
  advance(0.5);
  // The 4 points of slack stand for 0.04 s of a one-second fill.
  EXPECT_NEAR(bar_->percentage(), 50, 4);
  // The width comes from the percentage actually reached, 2 pixels per point of 200, so that slack
  // does not loosen this check.
  expectRect(bar_->shownRect(), {0, 0, bar_->percentage() * 2, 20});
  // Brings the fill to 1.1 s of its 1 s, so the end is surely passed; the value must stop at 100.
  advance(0.6);
  EXPECT_FLOAT_EQ(bar_->percentage(), 100);
  advance(1);
  EXPECT_FLOAT_EQ(bar_->percentage(), 100);
  EXPECT_EQ(bar_->runningActionCount(), 0u);

  // Downwards works the same way, and on a non-bar node the action does nothing.
  bar_->runAction(eng::act::progressFromTo(0.5f, 80, 20));
  advance(0.6);
  EXPECT_FLOAT_EQ(bar_->percentage(), 20);
  eng::Node* plain = eng::Node::create();
  stage->addChild(plain);
  // Nothing is asserted afterwards: the action only has to run past its end on a node that has no
  // percentage.
  plain->runAction(eng::act::progressFromTo(0.5f, 0, 100));
  advance(0.6);
}

}  // namespace
