/*
 * Flattens a node tree into a bottom-most-first list: a recursive walk records each node with its
 * effective global z, then a sort on that value reorders the records.
 */
#include "engine/input/node_order.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {
namespace {

struct Placed {
  Node* node;
  float globalZ;
};

void visit(Node* node, std::vector<Placed>& out) {
  const float z = node->effectiveGlobalZOrder();
  const auto& children = node->children();
  std::size_t i = 0;
  // Relies on sorted children: for local z -2, 0, 3 it stops at index 1, where the second loop
  // resumes.
  for (; i < children.size() && children[i]->localZOrder() < 0; ++i) visit(children[i], out);
  out.push_back({node, z});
  for (; i < children.size(); ++i) visit(children[i], out);
}

}  // namespace

std::vector<Node*> nodesInDrawingOrder(Node* root) {
  std::vector<Placed> placed;
  if (root) visit(root, placed);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.globalZ < b.globalZ; });
  std::vector<Node*> out;
  out.reserve(placed.size());
  for (const Placed& p : placed) out.push_back(p.node);
  return out;
}

}  // namespace eng
