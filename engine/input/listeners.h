// The listeners a screen registers with the input router.
//
// A listener is a reference-counted object made by its `create()`; the game
// sets the callbacks it needs and registers it (InputRouter::addForNode or
// addFixed), after which the router owns it. Whoever wants to touch it later
// keeps its id (always safe to remove, even after the router dropped it) or a
// Retained<> reference.
//
// Kinds:
// - TouchOneByOneListener: one touch at a time. `onBegan` answers whether the
//   listener claims the touch; only a claiming listener gets that touch's
//   moved, ended and cancelled events. With swallowing on, a claimed touch is
//   not offered to the one-by-one listeners below this one.
// - TouchAllAtOnceListener: every touch of every event, never claimed, and
//   not held back by swallowing (see input_router.h for the order).
// - KeyListener: key pressed and released, with the key code.
// - AccelerationListener: readings while the accelerometer is switched on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/object.h"
#include "engine/input/touch.h"

namespace eng {

class InputRouter;
class Node;

// Never reused within a run; 0 means "not registered".
using ListenerId = std::uint64_t;

enum class ListenerKind { TouchOneByOne, TouchAllAtOnce, Key, Acceleration };

class InputListener : public Object {
 public:
  ListenerKind kind() const { return kind_; }
  ListenerId id() const { return id_; }
  bool registered() const { return registered_; }
  // The node of a scene-graph listener (null for a fixed-priority one, and
  // once the node is gone).
  Node* node() const { return node_; }
  int fixedPriority() const { return priority_; }

  // A disabled listener is skipped (it stays registered).
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // Marks a listener of the engine itself (the runner's, the harness's):
  // InputRouter::removeAll leaves it registered.
  void setEngineOwned(bool on) { engineOwned_ = on; }
  bool engineOwned() const { return engineOwned_; }

  bool init() { return true; }

 protected:
  explicit InputListener(ListenerKind kind) : kind_(kind) {}

 private:
  friend class InputRouter;
  ListenerKind kind_;
  ListenerId id_ = 0;
  bool registered_ = false;
  bool enabled_ = true;
  bool engineOwned_ = false;
  Node* node_ = nullptr;
  int priority_ = 0;
  bool fixed_ = false;
  std::uint64_t sequence_ = 0;  // registration order, for ties
};

class TouchOneByOneListener final : public InputListener {
 public:
  static TouchOneByOneListener* create() { return makeObject<TouchOneByOneListener>(); }
  TouchOneByOneListener() : InputListener(ListenerKind::TouchOneByOne) {}

  // Returns true to claim the touch. Without it no touch is claimed.
  std::function<bool(const Touch&)> onBegan;
  std::function<void(const Touch&)> onMoved;
  std::function<void(const Touch&)> onEnded;
  std::function<void(const Touch&)> onCancelled;

  void setSwallowTouches(bool on) { swallow_ = on; }
  bool swallowTouches() const { return swallow_; }

 private:
  bool swallow_ = false;
};

class TouchAllAtOnceListener final : public InputListener {
 public:
  static TouchAllAtOnceListener* create() { return makeObject<TouchAllAtOnceListener>(); }
  TouchAllAtOnceListener() : InputListener(ListenerKind::TouchAllAtOnce) {}

  // Every touch of the event, in the order the window reported them.
  using Handler = std::function<void(const std::vector<Touch>&)>;
  Handler onBegan;
  Handler onMoved;
  Handler onEnded;
  Handler onCancelled;
};

class KeyListener final : public InputListener {
 public:
  static KeyListener* create() { return makeObject<KeyListener>(); }
  KeyListener() : InputListener(ListenerKind::Key) {}

  std::function<void(KeyCode)> onPressed;
  std::function<void(KeyCode)> onReleased;
};

class AccelerationListener final : public InputListener {
 public:
  static AccelerationListener* create() { return makeObject<AccelerationListener>(); }
  AccelerationListener() : InputListener(ListenerKind::Acceleration) {}

  std::function<void(const Acceleration&)> onAcceleration;
};

}  // namespace eng
