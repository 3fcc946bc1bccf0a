/*
 * Stores a static box and derives its geometry on request. box() reads the node's current position
 * and edges() cuts that box into segments, so moving the node needs no update here.
 */
#include "engine/physics/physics_body.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {

PhysicsBody* PhysicsBody::createEdgeBox(Size size, PhysicsMaterial material, float borderWidth, Vec2 offset) {
  return makeObject<PhysicsBody>(size, material, borderWidth, offset);
}

bool PhysicsBody::init(Size size, PhysicsMaterial material, float borderWidth, Vec2 offset) {
  // Negative sizes become zero, which collapses the box to a line or point instead of inverting
  // it.
  size_ = {std::max(0.0f, size.width), std::max(0.0f, size.height)};
  material_ = material;
  border_ = std::max(0.0f, borderWidth);
  offset_ = offset;
  return true;
}

Rect PhysicsBody::box() const {
  const Vec2 centre = (node_ ? node_->position() : Vec2{}) + offset_;
  return {centre.x - size_.width / 2, centre.y - size_.height / 2, size_.width, size_.height};
}

std::array<Segment, 4> PhysicsBody::edges() const {
  const Rect r = box();
  const Vec2 a{r.minX(), r.minY()}, b{r.maxX(), r.minY()}, c{r.maxX(), r.maxY()}, d{r.minX(), r.maxY()};
  return {Segment{a, b}, Segment{b, c}, Segment{c, d}, Segment{d, a}};
}

}  // namespace eng
