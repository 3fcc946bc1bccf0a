/*
 * Passes reported contacts to listeners and finds the bodies in a stage's tree. A PhysicsStage
 * creates the world, which points back without owning it; the stage's destructor clears that
 * pointer, after which the world lists no bodies and refuses contacts. reportContact() checks both
 * bodies, picks the listeners, then runs the begin, pre-solve and post-solve passes over that one
 * list.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"

namespace eng {
namespace {

void collect(Node* n, std::vector<PhysicsBody*>& out) {
  if (PhysicsBody* b = n->physicsBody()) out.push_back(b);
  for (Node* c : n->children()) collect(c, out);
}

}  // namespace

bool PhysicsWorld::init(PhysicsStage* stage) {
  stage_ = stage;
  return true;
}

PhysicsWorld* PhysicsWorld::of(Node* node) {
  if (!node) return nullptr;
  auto* stage = dynamic_cast<PhysicsStage*>(node->root());
  return stage ? stage->world() : nullptr;
}

std::vector<PhysicsBody*> PhysicsWorld::bodies() const {
  std::vector<PhysicsBody*> out;
  if (stage_) collect(stage_, out);
  return out;
}

void PhysicsWorld::addContactListener(ContactListener* listener, Node* owner) {
  if (!listener) return;
  // Adding a known listener again changes nothing: it keeps its first owner, even if another is
  // given.
  const bool known = std::any_of(listeners_.begin(), listeners_.end(),
                                 [&](const Entry& e) { return e.listener.get() == listener; });
  if (!known) listeners_.push_back({listener, owner});
}

void PhysicsWorld::removeContactListener(ContactListener* listener) {
  std::erase_if(listeners_, [&](const Entry& e) { return e.listener.get() == listener; });
}

void PhysicsWorld::removeContactListenersOf(Node* owner) {
  // A null owner matches the listeners registered without one and removes them.
  std::erase_if(listeners_, [&](const Entry& e) { return e.owner.get() == owner; });
}

bool PhysicsWorld::inWorld(const PhysicsBody* body) const {
  return body && body->node() && stage_ && const_cast<Node*>(body->node())->root() == stage_;
}

bool PhysicsWorld::reportContact(PhysicsBody* a, PhysicsBody* b, Vec2 point, Vec2 normal) {
  if (!inWorld(a) || !inWorld(b) || a == b) return false;
  // Listeners fixed at the start; a callback may remove listeners or nodes.
  std::vector<Entry> live;
  // An entry copied here is still called for this contact if an earlier callback unregisters it.
  for (const Entry& e : listeners_)
    if (!e.owner || (e.owner->running() && !e.owner->paused())) live.push_back(e);
  Retained<PhysicsBody> keepA(a), keepB(b);

  PhysicsContact contact{a, b, point, normal};
  bool solved = true;
  // A refusal does not cut the pass short: the remaining listeners still get onBegin.
  for (const Entry& e : live)
    if (e.listener->onBegin && !e.listener->onBegin(contact)) solved = false;
  if (!solved) return false;

  // Takes the larger restitution and the geometric mean of the frictions: 0.2 and 0.8 give 0.4.
  // Pre-solve callbacks share this object, so later ones see earlier changes.
  ContactResponse response{std::max(a->material().restitution, b->material().restitution),
                           std::sqrt(a->material().friction * b->material().friction)};
  for (const Entry& e : live)
    if (e.listener->onPreSolve && !e.listener->onPreSolve(contact, response)) solved = false;
  if (!solved) return false;
  for (const Entry& e : live)
    if (e.listener->onPostSolve) e.listener->onPostSolve(contact, response);
  return true;
}

PhysicsStage* PhysicsStage::create() { return makeObject<PhysicsStage>(); }

bool PhysicsStage::init() {
  if (!Stage::init()) return false;
  world_ = makeObject<PhysicsWorld>(this);
  return world_.get() != nullptr;
}

PhysicsStage::~PhysicsStage() {
  if (world_) world_->detachStage();
}

}  // namespace eng
