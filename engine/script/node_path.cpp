/*
 * Finds nodes for scripted input by searching breadth first, one path name after another, each
 * search starting below the node the previous name found. A choice is final: if the node picked
 * for "a" has no "b" below it, "a/b" fails even when another "a" has one.
 */
#include "engine/script/node_path.h"

#include <unordered_map>
#include <vector>

#include "engine/scene/draw_order.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

// Keeps empty parts, so "", "a/" and "a//b" each yield an empty name, which the caller rejects.
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    names.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return names;
}

}  // namespace

Node* findNodeByPath(Node* root, std::string_view path, std::string* error) {
  auto fail = [&](std::string why) -> Node* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!root) return fail("no scene is running");
  const std::vector<std::string_view> names = split(path);
  for (std::string_view name : names)
    if (name.empty()) return fail("the path \"" + std::string(path) + "\" has an empty name");

  // Position in drawing order, where a higher rank is drawn later and so on top.
  std::unordered_map<const Node*, std::size_t> rank;
  const std::vector<Node*> order = nodesInDrawingOrder(root);
  for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;

  Node* current = root;
  for (std::string_view name : names) {
    Node* found = nullptr;
    std::vector<Node*> level(current->children().begin(), current->children().end());
    while (!level.empty() && !found) {
      std::vector<Node*> next;
      for (Node* n : level) {
        // The whole level is compared before the search stops, so the topmost match wins at the
        // shallowest depth.
        if (n->name() == name && (!found || rank[n] > rank[found])) found = n;
        next.insert(next.end(), n->children().begin(), n->children().end());
      }
      level = std::move(next);
    }
    if (!found) {
      if (current == root) return fail("no node \"" + std::string(name) + "\" in the running scene");
      return fail("no node \"" + std::string(name) + "\" under \"" + current->name() + "\"");
    }
    current = found;
  }
  return current;
}

Vec2 touchPointOf(const Node& node) { return node.worldBoundingBox().center(); }

}  // namespace eng
