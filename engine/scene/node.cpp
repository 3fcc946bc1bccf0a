/*
 * Keeps a tree of retained nodes and passes lifecycle events, transforms, opacity and z-order
 * through it. Adding and re-sorting go through insertChild, which holds each child list sorted by
 * local z-order and then arrival, as drawing relies on. A child added to a running node enters at
 * once; removal runs the exit callbacks, then cleanup, before the parent's reference is dropped.
 * World values are worked out on demand by walking parent pointers, so nothing needs refreshing
 * when an ancestor changes.
 */
#include "engine/scene/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/action/action_runner.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/input/input_hooks.h"
#include "engine/physics/physics_body.h"

namespace eng {
namespace {
std::uint64_t nextArrival() {
  static std::uint64_t n = 0;
  return ++n;
}
// Lifecycle calls walk a retained copy of the children, so a callback may
// add or remove siblings (even the last reference to them) safely.
std::vector<Retained<Node>> snapshotOf(const std::vector<Node*>& children) {
  return {children.begin(), children.end()};
}
}  // namespace

Node* Node::create() { return makeObject<Node>(); }

Node::Node() : arrival_(nextArrival()) {}

Node::~Node() {
  setPhysicsBody(nullptr);
  // Children that others still retain outlive the parent, so each loses its parent pointer before
  // it is released. No exit callbacks or cleanup run from here.
  for (Node* c : children_) {
    c->parent_ = nullptr;
    c->release();
  }
  input_hooks::nodeDestroyed(this);
}

void Node::setPhysicsBody(PhysicsBody* body) {
  if (body == body_) return;
  if (body) {
    body->retain();  // before the other node lets go of it
    // This call detaches the body and releases it, so attachedTo(this) has to come after.
    if (Node* other = body->node()) other->setPhysicsBody(nullptr);
    body->attachedTo(this);
  }
  if (body_) {
    body_->attachedTo(nullptr);
    body_->release();
  }
  body_ = body;
}

void Node::addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Node* child, int localZ, const std::string& name) {
  if (!child) return;
  child->setName(name);
  addChild(child, localZ);
}

void Node::addChild(Node* child, int localZ) {
  if (!child || child == this) return;
  if (child->parent_) {
    log("addChild: node \"%s\" already has a parent; not added", child->name_.c_str());
    return;
  }
  // Adding an ancestor would close a loop, and the walks up parent_ would not end.
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == child) {
      log("addChild: node \"%s\" is above \"%s\" in its tree; not added", child->name_.c_str(), name_.c_str());
      return;
    }
  child->retain();
  child->parent_ = this;
  child->localZ_ = localZ;
  // A fresh number puts a re-added child after its siblings of equal z-order.
  child->arrival_ = nextArrival();
  insertChild(child, localZ);
  if (running_) {
    child->onEnter();
    child->onEnterTransitionFinished();
  }
}

namespace {
std::uint64_t gTreeRevision = 0;
}  // namespace

std::uint64_t Node::treeRevision() { return gTreeRevision; }

void Node::insertChild(Node* child, int /*localZ*/) {
  ++gTreeRevision;
  // Siblings (z 0, arrival 3), (0, 5) and (2, 4) take a newcomer (0, 9) at index 2: after the
  // equal z-orders, before the 2.
  auto it = std::upper_bound(children_.begin(), children_.end(), child,
                             [](const Node* a, const Node* b) {
                               if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
                               return a->arrival_ < b->arrival_;
                             });
  children_.insert(it, child);
}

// Keeps the old arrival number, so a node moved from z 0 to 1 and back returns to its former place
// among the zeros. The child is erased first because the binary search in insertChild needs the
// rest in order.
void Node::sortIntoPlace(Node* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  insertChild(child, child->localZ_);
}

void Node::setLocalZOrder(int z) {
  if (z == localZ_) return;
  localZ_ = z;
  if (parent_) parent_->sortIntoPlace(this);
}

void Node::removeChild(Node* child, bool doCleanup) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Keep the child alive through its exit callbacks even if they drop the
  // last other reference.
  Retained<Node> keep(child);
  // The child leaves the list before its callbacks run, so a nested removal of it finds nothing
  // and returns. Its parent_ stays set until they end, so addChild refuses it meanwhile.
  children_.erase(it);
  ++gTreeRevision;
  if (child->running_) {
    child->onExitTransitionStart();
    child->onExit();
  }
  if (doCleanup) child->cleanup();
  child->parent_ = nullptr;
  child->release();
}

void Node::removeFromParent(bool doCleanup) {
  if (parent_) parent_->removeChild(this, doCleanup);
}

void Node::removeAllChildren(bool doCleanup) {
  while (!children_.empty()) removeChild(children_.back(), doCleanup);
}

Node* Node::child(std::string_view name) const {
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Node* Node::childByTag(int tag) const {
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

// An empty chain gives this node itself.
Node* Node::childAt(std::initializer_list<std::string_view> chain) const {
  const Node* n = this;
  for (std::string_view name : chain) {
    n = n->child(name);
    if (!n) return nullptr;
  }
  return const_cast<Node*>(n);
}

Node* Node::childAt(const std::vector<std::string>& chain) const {
  const Node* n = this;
  for (const std::string& name : chain) {
    n = n->child(name);
    if (!n) return nullptr;
  }
  return const_cast<Node*>(n);
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_) n = n->parent_;
  return n;
}

std::string Node::className() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates with malloc, hence free as the deleter. "eng::Node" has its last "::"
  // at 3 and is cut from 5 on, giving "Node"; if demangling fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                   std::free);
  std::string full = status == 0 && demangled ? demangled.get() : mangled;
  const auto colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

float Node::effectiveGlobalZOrder() const {
  for (const Node* n = this; n; n = n->parent_)
    if (n->hasGlobalZ_) return n->globalZ_;
  return 0;
}

bool Node::visibleInTree() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

std::uint8_t Node::displayedOpacity() const {
  // Each level truncates: 128 under a parent at 128 gives 128 * 128 / 255 = 64.
  unsigned v = opacity_;
  for (const Node* n = parent_; n; n = n->parent_) v = v * n->opacity_ / 255;
  return static_cast<std::uint8_t>(v);
}

Affine Node::nodeToParent() const {
  // The last factor acts on a point first: anchor shift, scale, rotation, then position. With size
  // 100 x 40, anchor (0.5, 0.5), scale 2, no rotation and position (200, 100), the corner (0, 0)
  // goes to (-50, -20), (-100, -40) and then (100, 60).
  Affine t = Affine::translation(position_.x, position_.y);
  if (rotation_ != 0) t = t * Affine::rotation(rotation_);
  if (scaleX_ != 1 || scaleY_ != 1) t = t * Affine::scaling(scaleX_, scaleY_);
  if (anchor_.x != 0 || anchor_.y != 0)
    t = t * Affine::translation(-anchor_.x * size_.width, -anchor_.y * size_.height);
  return t;
}

Affine Node::nodeToWorld() const {
  Affine t = nodeToParent();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParent() * t;
  return t;
}

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  Engine::instance().actions().add(this, action);
  return action;
}

void Node::stopAllActions() { Engine::instance().actions().stopAll(this); }
void Node::stopAction(Action* action) { Engine::instance().actions().stop(this, action); }
void Node::stopActionsByTag(int tag) { Engine::instance().actions().stopByTag(this, tag); }
std::size_t Node::runningActionCount() const { return actionCount_; }

void Node::onEnter() {
  // Set before the children are visited: a child that a callback adds now is entered by addChild
  // and is not in the snapshot, so this pass does not enter it again. The parent_ check skips
  // those removed meanwhile.
  running_ = true;
  for (const Retained<Node>& c : snapshotOf(children_))
    if (c->parent_ == this) c->onEnter();
}

void Node::onEnterTransitionFinished() {
  for (const Retained<Node>& c : snapshotOf(children_))
    if (c->parent_ == this) c->onEnterTransitionFinished();
}

void Node::onExitTransitionStart() {
  for (const Retained<Node>& c : snapshotOf(children_))
    if (c->parent_ == this) c->onExitTransitionStart();
}

void Node::onExit() {
  // Cleared first, so a child added here by an exit callback is not entered into a stage being
  // left.
  running_ = false;
  for (const Retained<Node>& c : snapshotOf(children_))
    if (c->parent_ == this) c->onExit();
}

void Node::cleanup() {
  stopAllActions();
  input_hooks::nodeCleanedUp(this);
  for (const Retained<Node>& c : snapshotOf(children_))
    if (c->parent_ == this) c->cleanup();
}

void Node::draw(Canvas&, const Affine&, std::uint8_t) const {}

}  // namespace eng
