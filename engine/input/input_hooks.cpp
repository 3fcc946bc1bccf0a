#include "engine/input/input_hooks.h"

namespace eng::input_hooks {

// The event dispatcher takes these over once it exists.
void nodeCleanedUp(Node*) {}
void nodeDestroyed(Node*) {}

}  // namespace eng::input_hooks
