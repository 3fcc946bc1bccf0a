// Calls from the scene graph into the input module, so listeners attached to
// a node go away with it.
#pragma once

namespace eng {
class Node;
namespace input_hooks {

// The node's listeners are removed (the node is being cleaned up).
void nodeCleanedUp(Node* node);
// The node is being destroyed: nothing may refer to it afterwards.
void nodeDestroyed(Node* node);

}  // namespace input_hooks
}  // namespace eng
