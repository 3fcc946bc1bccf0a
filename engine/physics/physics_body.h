// A physics body on a node. Only static edge boxes exist: a rectangle of
// four edges with a border width and a material, as screens use to frame
// the play area. Nothing moves, so a body is data for the world's contact
// callbacks and for debug drawing.
#pragma once

#include <array>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace eng {

class Node;

// How a shape behaves in contacts. The default is the engine's default
// material.
struct PhysicsMaterial {
  float density = 0.1f;
  float restitution = 0.5f;
  float friction = 0.5f;
  constexpr bool operator==(const PhysicsMaterial&) const = default;
};

struct Segment {
  Vec2 from, to;
};

class PhysicsBody : public Object {
 public:
  enum class Shape { EdgeBox };

  // An edge box of `size` centred on the node's position (plus `offset`),
  // its edges `borderWidth` thick.
  static PhysicsBody* createEdgeBox(Size size, PhysicsMaterial material = {}, float borderWidth = 1,
                                    Vec2 offset = {});
  bool init(Size size, PhysicsMaterial material, float borderWidth, Vec2 offset);

  Shape shape() const { return Shape::EdgeBox; }
  Size size() const { return size_; }
  PhysicsMaterial material() const { return material_; }
  float borderWidth() const { return border_; }
  Vec2 offset() const { return offset_; }
  // Edge shapes never move.
  bool isDynamic() const { return false; }

  // The node the body is on (set by Node::setPhysicsBody), or null.
  Node* node() const { return node_; }
  void attachedTo(Node* node) { node_ = node; }

  // The box in the node's parent's space (null node: around the origin).
  Rect box() const;
  // Its four edges, counter-clockwise from the lower left corner.
  std::array<Segment, 4> edges() const;

 private:
  Size size_;
  PhysicsMaterial material_;
  float border_ = 1;
  Vec2 offset_;
  Node* node_ = nullptr;
};

}  // namespace eng
