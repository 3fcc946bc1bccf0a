/*
 * Plain forwards to the one InputRouter, so callers need only this small header and a declared
 * Node, not the router's own.
 */
#include "engine/input/input_hooks.h"

#include "engine/input/input_router.h"

namespace eng::input_hooks {

void nodeCleanedUp(Node* node) { InputRouter::instance().nodeCleanedUp(node); }
void nodeDestroyed(Node* node) { InputRouter::instance().nodeDestroyed(node); }
void stageSwitchStarted() { InputRouter::instance().stageSwitchStarted(); }
void engineReset() { InputRouter::instance().reset(); }

}  // namespace eng::input_hooks
