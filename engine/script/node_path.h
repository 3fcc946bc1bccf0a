// Node paths of scripted input: one or more node names joined by "/".
//
// The first name picks the shallowest node with that name under the root
// (between nodes at the same depth, the one drawn on top); each further name
// picks the shallowest descendant of the node found so far, by the same
// rule. "@grid/btn1" thus finds the "btn1" nearest below the shallowest
// "grid", and "@frame/cross" the "cross" under "frame".
#pragma once

#include <string>
#include <string_view>

#include "engine/base/geometry.h"

namespace eng {

class Node;

// The node the path names under `root`, or null with the reason in `error`.
Node* findNodeByPath(Node* root, std::string_view path, std::string* error = nullptr);

// Where a script touches a node: the centre of its bounding box in design
// space.
Vec2 touchPointOf(const Node& node);

}  // namespace eng
