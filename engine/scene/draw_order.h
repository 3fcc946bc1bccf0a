// The order nodes are drawn in, and so (top-most last) the order touches
// and scripted node paths see them: effective global z-order first; within
// one global z-order, tree order: a node's children with a negative local
// z-order, the node itself, then its other children, children ordered by
// local z-order and insertion. Opacity cascades.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/geometry.h"

namespace eng {

class Node;

struct DrawItem {
  const Node* node;
  Affine toWorld;        // node-to-world, design space
  std::uint8_t opacity;  // displayed opacity after cascading
  float globalZ;
};

// Drawing leaves invisible subtrees out; touches see hidden nodes too.
enum class HiddenNodes { Skip, Keep };

// Appends the items of `root`'s subtree, in drawing order.
void collectDrawOrder(const Node* root, std::vector<DrawItem>& out, HiddenNodes hidden = HiddenNodes::Skip);

// Every node of the tree under `root` (including it), hidden ones too,
// bottom-most first.
std::vector<Node*> nodesInDrawingOrder(Node* root);

}  // namespace eng
