// The physics world: a stage with a world, edge-box bodies on nodes, and
// contact listeners with begin, pre-solve and post-solve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::PhysicsBody;
using eng::PhysicsStage;
using eng::PhysicsWorld;

// Each test gets a fresh stage, already running, with one layer on it, so a node added under
// `layer_` is on stage at once and its body joins the stage's world.
class Physics : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    stage_ = PhysicsStage::create();
    run(stage_);
    layer_ = eng::Screen::create();
    stage_->addChild(layer_);
  }

  // The frame a screen puts around the visible area.
  PhysicsBody* frameBody() {
    // The empty braces leave the material at its defaults, which the first test reads back as 0.1,
    // 0.5, 0.5.
    PhysicsBody* body = PhysicsBody::createEdgeBox({960, 640}, {}, 3);
    eng::Node* holder = eng::Node::create();
    // The box is centred on its node, so half of 960 x 640 puts its corners at (0, 0) and (960,
    // 640).
    holder->setPosition(480, 320);
    holder->setPhysicsBody(body);
    layer_->addChild(holder);
    return body;
  }

  // Plain pointers that the fixture does not release: they stay usable across frames because the
  // stage is running and holds the layer as its child.
  PhysicsStage* stage_ = nullptr;
  eng::Screen* layer_ = nullptr;
};

TEST_F(Physics, EdgeBoxOnANodeFramesTheVisibleArea) {
  ASSERT_NE(stage_->world(), nullptr);
  EXPECT_EQ(PhysicsWorld::of(layer_), stage_->world());
  EXPECT_EQ(PhysicsWorld::of(eng::Node::create()), nullptr) << "a node outside any stage";
  EXPECT_EQ(stage_->contentSize(), (eng::Size{960, 640})) << "still a stage";

  PhysicsBody* body = frameBody();
  EXPECT_EQ(body->material(), (eng::PhysicsMaterial{0.1f, 0.5f, 0.5f}));
  EXPECT_FLOAT_EQ(body->borderWidth(), 3);
  EXPECT_FALSE(body->isDynamic());
  EXPECT_EQ(body->box(), (eng::Rect{0, 0, 960, 640}));
  const auto edges = body->edges();
  // Edges follow one another round the box: edge 0 runs from the origin along x, and edge 2 starts
  // at the opposite corner.
  EXPECT_EQ(edges[0].from, (eng::Vec2{0, 0}));
  EXPECT_EQ(edges[0].to, (eng::Vec2{960, 0}));
  EXPECT_EQ(edges[2].from, (eng::Vec2{960, 640}));
  ASSERT_EQ(stage_->world()->bodies().size(), 1u);
  EXPECT_EQ(stage_->world()->bodies()[0], body);

  // Removing the node takes its body out of the world.
  body->node()->removeFromParent();
  EXPECT_TRUE(stage_->world()->bodies().empty());
}

TEST_F(Physics, ABodyIsOnOneNodeAtATime) {
  PhysicsBody* body = PhysicsBody::createEdgeBox({10, 10});
  eng::Node* a = eng::Node::create();
  eng::Node* b = eng::Node::create();
  layer_->addChild(a);
  layer_->addChild(b);
  a->setPhysicsBody(body);
  frames(1);  // the release pool lets go: the node holds the body now
  // Only `a` holds the body by now, so the move has to keep it alive while `a` gives it up.
  b->setPhysicsBody(body);
  EXPECT_EQ(a->physicsBody(), nullptr);
  EXPECT_EQ(b->physicsBody(), body);
  EXPECT_EQ(body->node(), b);
  b->removeFromParent();  // frees the node and, with it, the body
  frames(1);
}

TEST_F(Physics, ContactListenersHearBeginThenPreAndPostSolve) {
  PhysicsBody* frame = frameBody();
  PhysicsBody* other = PhysicsBody::createEdgeBox({10, 10}, {1, 0.2f, 0.8f});
  eng::Node* n = eng::Node::create();
  n->setPhysicsBody(other);
  layer_->addChild(n);

  struct Case {
    const char* what;
    bool begin, preSolve;
    std::vector<std::string> heard;
    // What reportContact should return: true only when neither begin nor pre-solve refuses.
    bool solved;
  };
  const Case cases[] = {
      {"all accept", true, true, {"begin", "pre", "post"}, true},
      {"begin refuses (as the game's handlers do)", false, true, {"begin"}, false},
      {"pre-solve refuses", true, false, {"begin", "pre"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> heard;
    // The callbacks capture this iteration's locals by reference, so the listener must be removed
    // before the iteration ends.
    auto* l = eng::ContactListener::create();
    l->onBegin = [&](eng::PhysicsContact& contact) {
      EXPECT_EQ(contact.a, frame);
      EXPECT_EQ(contact.b, other);
      heard.push_back("begin");
      return c.begin;
    };
    l->onPreSolve = [&](eng::PhysicsContact&, eng::ContactResponse& r) {
      // The larger of the two restitutions, 0.5 and 0.2.
      EXPECT_FLOAT_EQ(r.restitution, 0.5f);
      // The frictions combine as a geometric mean: sqrt(0.5 * 0.8) = sqrt(0.4), about 0.632456.
      EXPECT_NEAR(r.friction, 0.632456f, 1e-5);
      heard.push_back("pre");
      return c.preSolve;
    };
    l->onPostSolve = [&](eng::PhysicsContact&, const eng::ContactResponse&) { heard.push_back("post"); };
    stage_->world()->addContactListener(l, layer_);
    EXPECT_EQ(stage_->world()->reportContact(frame, other), c.solved);
    // Comparing the whole sequence also shows that a refusal keeps the later callbacks from
    // running.
    EXPECT_EQ(heard, c.heard);
    stage_->world()->removeContactListener(l);
  }
  EXPECT_EQ(stage_->world()->contactListenerCount(), 0u);
}

TEST_F(Physics, ListenersOfNodesOffStageAndBodiesOfOtherWorldsHearNothing) {
  PhysicsBody* frame = frameBody();
  PhysicsBody* second = PhysicsBody::createEdgeBox({10, 10});
  eng::Node* n = eng::Node::create();
  n->setPhysicsBody(second);
  layer_->addChild(n);

  int heard = 0;
  auto* l = eng::ContactListener::create();
  l->onBegin = [&](eng::PhysicsContact&) { ++heard; return true; };
  eng::Node* owner = eng::Node::create();
  layer_->addChild(owner);
  stage_->world()->addContactListener(l, owner);
  stage_->world()->addContactListener(l, owner);  // once only
  EXPECT_EQ(stage_->world()->contactListenerCount(), 1u);

  owner->removeFromParent();  // kept alive by the world, but off stage
  // With no listener on stage to refuse it, the contact is solved, so the result is true although
  // `heard` stays 0.
  EXPECT_TRUE(stage_->world()->reportContact(frame, second));
  EXPECT_EQ(heard, 0);

  PhysicsBody* loose = PhysicsBody::createEdgeBox({5, 5});
  EXPECT_FALSE(stage_->world()->reportContact(frame, loose)) << "a body on no node";
  // A body makes no contact with itself, even one that is in the world.
  EXPECT_FALSE(stage_->world()->reportContact(frame, frame));
  // Dropping by owner works although the node has already left the stage.
  stage_->world()->removeContactListenersOf(owner);
  EXPECT_EQ(stage_->world()->contactListenerCount(), 0u);
}

}  // namespace
