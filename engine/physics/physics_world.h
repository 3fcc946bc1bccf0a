// A physics world and the stage that carries one.
//
// The world knows the bodies on the nodes of its stage and the contact
// listeners screens register. It does not simulate: no body moves, so no
// contact arises by itself. `reportContact` delivers a contact the way a
// stepping world would (begin, then pre-solve and post-solve unless a
// callback refused it), which is how tests exercise the listeners.
#pragma once

#include <functional>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"
#include "engine/physics/physics_body.h"
#include "engine/scene/stage.h"

namespace eng {

class Node;
class PhysicsStage;

struct PhysicsContact {
  PhysicsBody* a = nullptr;
  PhysicsBody* b = nullptr;
  Vec2 point;
  Vec2 normal;
};

// The response of one contact step, which pre-solve may change.
struct ContactResponse {
  float restitution = 0;
  float friction = 0;
};

class ContactListener : public Object {
 public:
  static ContactListener* create() { return makeObject<ContactListener>(); }
  bool init() { return true; }

  // False: the two bodies ignore each other for this contact (no solve).
  std::function<bool(PhysicsContact&)> onBegin;
  // False: no response in this step (post-solve is skipped).
  std::function<bool(PhysicsContact&, ContactResponse&)> onPreSolve;
  std::function<void(PhysicsContact&, const ContactResponse&)> onPostSolve;
};

class PhysicsWorld : public Object {
 public:
  bool init(PhysicsStage* stage);

  // The world of the stage the node is in, or null.
  static PhysicsWorld* of(Node* node);

  PhysicsStage* stage() const { return stage_; }
  Vec2 gravity() const { return gravity_; }
  void setGravity(Vec2 g) { gravity_ = g; }

  // The bodies on nodes of the stage's tree, in tree order.
  std::vector<PhysicsBody*> bodies() const;

  // Registers a listener. With an owner node it hears only while that node
  // is in the running stage; the world keeps the owner alive until the
  // listener is removed, so its callbacks never outlive it.
  void addContactListener(ContactListener* listener, Node* owner = nullptr);
  void removeContactListener(ContactListener* listener);
  void removeContactListenersOf(Node* owner);
  std::size_t contactListenerCount() const { return listeners_.size(); }

  // Delivers a contact between two bodies of this world to the listeners.
  // Returns true when it was solved (no begin or pre-solve refused it);
  // false also when a body is not in this world.
  bool reportContact(PhysicsBody* a, PhysicsBody* b, Vec2 point = {}, Vec2 normal = {0, 1});

  // The stage is going away.
  void detachStage() { stage_ = nullptr; }

 private:
  struct Entry {
    Retained<ContactListener> listener;
    Retained<Node> owner;
  };
  bool inWorld(const PhysicsBody* body) const;

  PhysicsStage* stage_ = nullptr;
  Vec2 gravity_{0, -98};
  std::vector<Entry> listeners_;
};

// A stage created with a physics world.
class PhysicsStage : public Stage {
 public:
  static PhysicsStage* create();
  ~PhysicsStage() override;
  bool init() override;

  PhysicsWorld* world() const { return world_.get(); }

 private:
  Retained<PhysicsWorld> world_;
};

}  // namespace eng
