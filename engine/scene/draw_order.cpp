#include "engine/scene/draw_order.h"

#include <algorithm>
#include <limits>

#include "engine/scene/node.h"

namespace eng {
namespace {

struct Walk {
  HiddenNodes hidden;
  std::vector<DrawItem>& out;
  // The global z-orders came in order, none NaN: nothing to sort.
  bool sorted = true;
  float lastZ = -std::numeric_limits<float>::infinity();

  // Each node's effective global z-order is its own or, when it has none,
  // its parent's, handed down rather than looked up per node.
  void visit(const Node* n, const Affine& parentToWorld, unsigned parentOpacity, float parentZ) {
    if (hidden == HiddenNodes::Skip && !n->visible()) return;
    const Affine world = parentToWorld * n->nodeToParent();
    const unsigned opacity = parentOpacity * n->opacity() / 255;
    const float z = n->hasGlobalZOrder() ? n->globalZOrder() : parentZ;
    const auto& kids = n->children();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) visit(kids[i], world, opacity, z);
    if (!(z >= lastZ)) sorted = false;
    lastZ = z;
    out.push_back({n, world, static_cast<std::uint8_t>(opacity), z});
    for (; i < kids.size(); ++i) visit(kids[i], world, opacity, z);
  }
};

}  // namespace

void collectDrawOrder(const Node* root, std::vector<DrawItem>& out, HiddenNodes hidden) {
  if (!root) return;
  const std::size_t first = out.size();
  Affine parent;
  unsigned opacity = 255;
  float z = 0;
  if (const Node* p = root->parent()) {
    parent = p->nodeToWorld();
    opacity = p->displayedOpacity();
    z = p->effectiveGlobalZOrder();
  }
  Walk walk{hidden, out};
  walk.visit(root, parent, opacity, z);
  // Mostly nothing sets a global z-order, and the items are in order as
  // they are: sorting them would keep them so.
  if (walk.sorted) return;
  std::stable_sort(out.begin() + std::ptrdiff_t(first), out.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.globalZ < b.globalZ; });
}

std::vector<Node*> nodesInDrawingOrder(Node* root) {
  std::vector<DrawItem> items;
  collectDrawOrder(root, items, HiddenNodes::Keep);
  std::vector<Node*> out;
  out.reserve(items.size());
  for (const DrawItem& item : items) out.push_back(const_cast<Node*>(item.node));
  return out;
}

}  // namespace eng
