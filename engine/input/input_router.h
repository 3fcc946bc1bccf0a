// The input router: takes the window's touch, key and accelerometer events
// and hands them to the registered listeners, in priority order.
//
// Priority. Listeners are called in one order for every event:
//   1. fixed-priority listeners with a negative number, lowest number first;
//   2. scene-graph listeners, by their nodes' drawing order, top-most first:
//      nodes sort by effective global z-order, then by tree order (see
//      engine/scene/draw_order.h); listeners of the same node in registration order;
//   3. fixed-priority listeners with a number of 0 or more, lowest first.
// Equal fixed numbers keep registration order. Both touch kinds share this
// one order, so a multi-touch listener over a screen is called before the
// screen's own one-by-one listener.
//
// A scene-graph listener hears only while its node is in the running stage
// (between its onEnter and onExit) and not paused (the node's own flag:
// pausing a parent does not silence a child's listeners); visibility does
// not matter, so a hidden overlay keeps hearing. It is removed when its node is cleaned up (removed with cleanup,
// or its stage is torn down) and when the node is destroyed.
//
// One-by-one touches. `onBegan` returning true claims the touch; only the
// claiming listeners get its moved, ended and cancelled events. A claimer
// that goes quiet while the finger is down (its node paused or off the
// running stage, or the listener disabled) loses the touch: at the touch's
// next event it gets `onCancelled` (so a menu stops tracking a finger it can
// no longer hear) and nothing more of that touch, even once it hears again. A swallowing
// listener that claims a touch keeps it from every one-by-one listener after
// it in the order; a listener that does not claim swallows nothing.
//
// Multi-touch listeners see every touch of every event, claimed or not:
// swallowing holds back one-by-one listeners only. The game depends on this:
// the big banner and the more-apps screen sit over a screen whose one-by-one
// listener swallows and claims its touches, and they must still see each of
// those touches (the banner plays its sound for every touch) while the
// screen underneath receives the same touch too.
//
// Changes during an event. The listeners of an event are fixed when it
// starts: a listener registered by a handler hears from the next event on;
// one removed by a handler (also through removeAll, or by cleaning up or
// destroying its node) is not called again, not even for the rest of the
// event. Listeners stay alive until the event is over.
//
// Stage switches. Touch, key and accelerometer events that arrive while the
// engine fades between stages (`Engine::inTransition()`) are dropped: the
// old screen has removed its listeners and the new one is not yet live. A
// touch that is down when a switch begins, or that begins during a fade,
// belongs to the screen that is leaving: none of its later events reach any
// listener.
//
// Main thread only. Window backends call the touches*/key*/accelerated
// entries with view coordinates; tests and scripts inject at design
// coordinates, and the injection goes through the same entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/base/object.h"
#include "engine/input/listeners.h"
#include "engine/input/touch.h"

namespace eng {

class Node;

class InputRouter {
 public:
  static InputRouter& instance();

  // --- registration --------------------------------------------------------
  // Registers a listener with scene-graph priority on `node`; the router
  // retains it. Returns its id, or 0 when the listener or the node is null or
  // the listener is registered already.
  ListenerId addForNode(InputListener* listener, Node* node);
  // Registers a listener with a fixed priority (see above for the order).
  ListenerId addFixed(InputListener* listener, int priority);

  // Removes one listener; unknown or already removed ids are ignored.
  void remove(ListenerId id);
  // The same by pointer; the caller must hold a reference to it.
  void remove(InputListener* listener);
  // Removes the listeners attached to the node (and its subtree).
  void removeForNode(Node* node, bool recursive = false);
  // Removes every listener the game registered; the engine's own (see
  // InputListener::setEngineOwned) stay.
  void removeAll();

  bool isRegistered(ListenerId id) const;
  std::size_t listenerCount() const { return listeners_.size(); }
  // The nodes that scene-graph listeners are registered on, each once
  // (checks after a run).
  std::vector<Node*> listenerNodes() const;

  // --- accelerometer ----------------------------------------------------------
  // Readings reach listeners only while the switch is on. The desktop
  // backends produce none; tests feed readings through `accelerated`.
  void setAccelerometerEnabled(bool on) { accelerometerOn_ = on; }
  bool accelerometerEnabled() const { return accelerometerOn_; }

  // --- events from the window (view coordinates) ----------------------------
  struct ViewTouch {
    int id = 0;
    Vec2 view;
  };
  void touchesBegan(const std::vector<ViewTouch>& touches);
  void touchesMoved(const std::vector<ViewTouch>& touches);
  void touchesEnded(const std::vector<ViewTouch>& touches);
  void touchesCancelled(const std::vector<ViewTouch>& touches);
  void keyPressed(KeyCode code);
  void keyReleased(KeyCode code);
  void accelerated(const Acceleration& reading);

  // --- injection (design coordinates) ---------------------------------------
  // Converts to view pixels with Engine::designToView and enters through the
  // window's entries above.
  void injectTouchDown(int id, Vec2 design);
  void injectTouchMove(int id, Vec2 design);
  void injectTouchUp(int id, Vec2 design);
  void injectTouchCancel(int id, Vec2 design);
  void injectKeyPress(KeyCode code) { keyPressed(code); }
  void injectKeyRelease(KeyCode code) { keyReleased(code); }

  // Touches that are down (began and not yet ended or cancelled).
  std::size_t touchesDown() const { return touches_.size(); }
  // The touch with this id while it is down, or null (valid until the next
  // event).
  const Touch* touch(int id) const;

  // --- engine hooks ----------------------------------------------------------
  void nodeCleanedUp(Node* node);
  void nodeDestroyed(Node* node);
  // A stage switch begins: every touch that is down is abandoned.
  void stageSwitchStarted();
  // Back to the state at start-up: every listener (the engine's own too),
  // every touch, accelerometer off.
  void reset();

 private:
  enum class Phase { Began, Moved, Ended, Cancelled };
  struct TouchState {
    Touch touch;
    std::vector<ListenerId> claimers;
    bool abandoned = false;
  };

  InputRouter() = default;
  ListenerId add(InputListener* listener, Node* node, int priority, bool fixed);
  // Removes the listeners for which `pick` is true.
  template <class Pick>
  void removeWhere(Pick pick);
  // The registered listeners of the kinds in `mask`, in calling order.
  std::vector<Retained<InputListener>> ordered(unsigned kindMask) const;
  static bool live(const InputListener& l);
  void dispatchTouches(Phase phase, const std::vector<ViewTouch>& touches);
  // Claimers of these touches that have gone quiet lose them, with a cancel.
  void dropQuietClaimers(const std::vector<Touch>& event);
  void dispatchKey(KeyCode code, bool pressed);

  std::vector<Retained<InputListener>> listeners_;
  // How many listeners each node carries, so node hooks stay cheap.
  std::unordered_map<Node*, std::size_t> nodeListeners_;
  std::map<int, TouchState> touches_;
  ListenerId nextId_ = 1;
  std::uint64_t nextSequence_ = 1;
  bool accelerometerOn_ = false;
};

}  // namespace eng
