// The order nodes are drawn in (and so, top-most last, the order touches
// see them): effective global z-order first; within one global z-order, tree
// order: a node's children with a negative local z-order, the node itself,
// then its other children, children ordered by local z-order and insertion.
// Invisible nodes and their subtrees are left out; opacity cascades.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"

namespace eng {

class Node;

struct DrawItem {
  const Node* node;
  Affine toWorld;            // node-to-world, design space
  std::uint8_t opacity;      // displayed opacity after cascading
  float globalZ;
};

// Appends the items of `root`'s visible subtree, in drawing order.
void collectDrawOrder(const Node* root, std::vector<DrawItem>& out);

}  // namespace eng
