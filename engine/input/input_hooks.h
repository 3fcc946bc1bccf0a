// Calls from the scene graph and the director into the input module, so
// listeners attached to a node go away with it and touches do not outlive
// the stage they began on.
#pragma once

namespace eng {
class Node;
namespace input_hooks {

// The node's listeners are removed (the node is being cleaned up).
void nodeCleanedUp(Node* node);
// The node is being destroyed: nothing may refer to it afterwards.
void nodeDestroyed(Node* node);
// The director begins to switch stages: touches that are down are abandoned.
void stageSwitchStarted();
// The director is reset: every listener and touch is dropped.
void engineReset();

}  // namespace input_hooks
}  // namespace eng
