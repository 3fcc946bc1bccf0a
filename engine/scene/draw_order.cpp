#include "engine/scene/draw_order.h"

#include <algorithm>

#include "engine/scene/node.h"

namespace eng {
namespace {

void visit(const Node* n, const Affine& parentToWorld, unsigned parentOpacity, HiddenNodes hidden,
           std::vector<DrawItem>& out) {
  if (hidden == HiddenNodes::Skip && !n->visible()) return;
  const Affine world = parentToWorld * n->nodeToParent();
  const unsigned opacity = parentOpacity * n->opacity() / 255;
  const auto& kids = n->children();
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) visit(kids[i], world, opacity, hidden, out);
  out.push_back({n, world, static_cast<std::uint8_t>(opacity), n->effectiveGlobalZOrder()});
  for (; i < kids.size(); ++i) visit(kids[i], world, opacity, hidden, out);
}

}  // namespace

void collectDrawOrder(const Node* root, std::vector<DrawItem>& out, HiddenNodes hidden) {
  if (!root) return;
  const std::size_t first = out.size();
  Affine parent;
  unsigned opacity = 255;
  if (const Node* p = root->parent()) {
    parent = p->nodeToWorld();
    opacity = p->displayedOpacity();
  }
  visit(root, parent, opacity, hidden, out);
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
