// Transforms, bounding boxes and point conversions.
#include <gtest/gtest.h>

#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
using eng::Rect;
using eng::Vec2;

// Neighbouring floats near 960, the largest coordinate used here, are about 0.00006 apart, so this
// leaves room for the rounding of several chained transforms.
constexpr float kTol = 1e-3f;

void expectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
}
void expectNear(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.minX(), b.minX(), kTol);
  EXPECT_NEAR(a.minY(), b.minY(), kTol);
  EXPECT_NEAR(a.size.width, b.size.width, kTol);
  EXPECT_NEAR(a.size.height, b.size.height, kTol);
}

class Geometry : public harness::EngineTest {};

// The anchor point stays at (200, 100) while the box scales and turns about it. With scale 2 by
// 0.5 about the centre, 100 x 50 becomes 200 x 25, so the lower left corner is (200 - 100, 100 -
// 12.5). Turned clockwise about its corner, the width points down and the height points right,
// giving x 200 to 250 and y 0 to 100. A mirrored box still has a positive size.
TEST_F(Geometry, BoundingBoxFollowsAnchorScaleAndRotation) {
  struct Case {
    const char* what;
    Vec2 anchor;
    float sx, sy, rotation;
    Rect expected;
  };
  // A 100 x 50 node placed at (200, 100).
  const Case cases[] = {
      {"anchor lower left", {0, 0}, 1, 1, 0, {200, 100, 100, 50}},
      {"anchor centre", {0.5f, 0.5f}, 1, 1, 0, {150, 75, 100, 50}},
      {"anchor top right", {1, 1}, 1, 1, 0, {100, 50, 100, 50}},
      {"scaled about the anchor", {0.5f, 0.5f}, 2, 0.5f, 0, {100, 87.5f, 200, 25}},
      {"negative scale mirrors", {0, 0}, -1, 1, 0, {100, 100, 100, 50}},
      {"quarter turn clockwise", {0.5f, 0.5f}, 1, 1, 90, {175, 50, 50, 100}},
      {"quarter turn about the corner", {0, 0}, 1, 1, 90, {200, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* n = Node::create();
    n->setContentSize({100, 50});
    n->setPosition(200, 100);
    n->setAnchor(c.anchor);
    n->setScale(c.sx, c.sy);
    n->setRotation(c.rotation);
    expectNear(n->boundingBox(), c.expected);
  }
}

TEST_F(Geometry, NestedTransformsComposeAndRoundTrip) {
  Node* parent = Node::create();
  parent->setContentSize({200, 200});
  parent->setAnchor({0.5f, 0.5f});
  parent->setPosition(480, 320);
  parent->setScale(2);
  parent->setRotation(90);
  Node* child = Node::create();
  child->setContentSize({10, 10});
  child->setPosition(150, 100);  // 50 right of the parent's centre
  parent->addChild(child);

  // 50 to the right in the parent, doubled, turned clockwise: 100 down.
  expectNear(child->toWorld({0, 0}), {480, 220});
  // The child's origin is its position in the parent's space, so both routes must reach the same
  // point.
  expectNear(parent->toWorld(child->position()), {480, 220});

  // Two of these points lie outside both nodes: conversions are not limited to a node's box.
  for (Vec2 p : {Vec2{0, 0}, Vec2{13, -7}, Vec2{960, 640}}) {
    expectNear(child->toNode(child->toWorld(p)), p);
    expectNear(parent->toWorld(parent->toNode(p)), p);
  }
  // The child's box in its parent's space ignores the parent's transform.
  expectNear(child->boundingBox(), {150, 100, 10, 10});
  // The 10 x 10 box doubles to 20 x 20 and hangs below (480, 220) after the turn, so its lower
  // edge is at 200.
  expectNear(child->worldBoundingBox(), {480, 200, 20, 20});
}

TEST_F(Geometry, RectContainsAndIntersectsIncludeEdges) {
  const Rect r{0, 0, 10, 10};
  EXPECT_TRUE(r.contains({0, 0}));
  EXPECT_TRUE(r.contains({10, 10}));
  EXPECT_FALSE(r.contains({10.01f, 5}));
  EXPECT_TRUE(r.intersects({10, 10, 5, 5}));  // corners touch
  EXPECT_FALSE(r.intersects({10.5f, 0, 5, 5}));
  EXPECT_TRUE(r.intersects({2, 2, 1, 1}));  // inside
  // Asked both ways round, because the larger rect has no corner inside the smaller one.
  EXPECT_TRUE(Rect(2, 2, 1, 1).intersects(r));
}

TEST_F(Geometry, ZeroScaleDoesNotBreakConversions) {
  Node* n = Node::create();
  n->setContentSize({10, 10});
  // A zero scale has no inverse, and dividing by it would give infinity or NaN. Only a finite
  // result is asked for, not a particular point.
  n->setScale(0);
  const Vec2 p = n->toNode({5, 5});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(Geometry, OpacityCascadesAndGlobalZInherits) {
  Node* a = Node::create();
  Node* b = Node::create();
  Node* c = Node::create();
  a->addChild(b);
  b->addChild(c);
  a->setOpacity(128);
  c->setOpacity(128);
  // 128 * 128 / 255 is 64.25, shown as 64; b, with no opacity set, just passes on a's 128.
  EXPECT_EQ(c->displayedOpacity(), 64);
  EXPECT_EQ(b->displayedOpacity(), 128);

  a->setGlobalZOrder(10);
  EXPECT_EQ(c->effectiveGlobalZOrder(), 10);
  b->setGlobalZOrder(-1);
  // The nearest ancestor with an order of its own decides: b's -1 replaces a's 10 and is not added
  // to it.
  EXPECT_EQ(c->effectiveGlobalZOrder(), -1);
}

}  // namespace
