// The order in which a tree's nodes are drawn, invisible ones included: the
// order in which touches reach them (top-most first, visibility does not
// matter for touches) and the tie-break of scripted node paths. It is the
// renderer's order (engine/render/draw_order.h) with hidden subtrees kept.
//
// Tree order: a node's children with a negative local z-order, then the node
// itself, then its other children, each child's subtree in the same way
// (children are kept sorted by local z-order, then by insertion). Drawing
// order sorts the nodes by effective global z-order and keeps tree order
// among equal ones.
#pragma once

#include <vector>

namespace eng {

class Node;

// Every node of the tree under `root` (including it), bottom-most first.
std::vector<Node*> nodesInDrawingOrder(Node* root);

}  // namespace eng
