/*
 * Keeps the registered listeners and the touches that are down, and turns window input into
 * handler calls. A touch event first updates the touch map, then cancels claimers that have gone
 * quiet, then walks a sorted snapshot from ordered(), asking live() again before each listener.
 * Keys and accelerometer readings use the same snapshot without the touch steps. Removals all end
 * in removeWhere(), which keeps the list, the counts per node and the claims in step. Handlers may
 * call back into the router, so state is looked up afresh after they run and the snapshot keeps
 * its listeners alive.
 */
#include "engine/input/input_router.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/scene/draw_order.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"

namespace eng {
namespace {

constexpr unsigned bit(ListenerKind k) { return 1u << static_cast<unsigned>(k); }
// Both touch kinds go into one mask so that ordered() sorts them together in a single list.
constexpr unsigned kTouchKinds = bit(ListenerKind::TouchOneByOne) | bit(ListenerKind::TouchAllAtOnce);

}  // namespace

InputRouter& InputRouter::instance() {
  // Never destroyed: nodes released during static destruction still call the
  // node hooks.
  static InputRouter* router = new InputRouter();
  return *router;
}

// --- registration -------------------------------------------------------------

ListenerId InputRouter::add(InputListener* l, Node* node, int priority, bool fixed) {
  if (!l) return 0;
  // A listener has room for one id, node and priority, so a second registration would overwrite
  // the first while the list held it twice.
  if (l->registered_) {
    log("input: a listener that is registered already was added again; ignored");
    return 0;
  }
  if (!fixed && !node) {
    log("input: a scene-graph listener was added without a node; ignored");
    return 0;
  }
  // Ids start at 1, leaving 0 to mean refused. A listener added again after removal gets a new id,
  // so an old id or claim cannot reach the new registration.
  l->id_ = nextId_++;
  l->registered_ = true;
  l->node_ = fixed ? nullptr : node;
  l->priority_ = fixed ? priority : 0;
  l->fixed_ = fixed;
  l->sequence_ = nextSequence_++;
  listeners_.emplace_back(l);
  if (l->node_) ++nodeListeners_[l->node_];
  return l->id_;
}

ListenerId InputRouter::addForNode(InputListener* listener, Node* node) { return add(listener, node, 0, false); }

ListenerId InputRouter::addFixed(InputListener* listener, int priority) { return add(listener, nullptr, priority, true); }

// Compacts the list in place and keeps its order: with A, B, C and B picked, C moves into B's slot
// and the erase cuts the tail. `pick` sees a listener before its node is cleared, so it may test
// the node.
template <class Pick>
void InputRouter::removeWhere(Pick pick) {
  // Listeners leave the list first and are released last: releasing one may
  // free its captures, and with them nodes whose destruction calls back in.
  std::vector<Retained<InputListener>> dropped;
  auto keep = listeners_.begin();
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    InputListener& l = **it;
    if (!pick(l)) {
      if (keep != it) *keep = std::move(*it);
      ++keep;
      continue;
    }
    l.registered_ = false;
    if (l.node_) {
      auto n = nodeListeners_.find(l.node_);
      // The entry goes when its count reaches zero, so a node is a key here only while it carries
      // listeners; listenerNodes() and the quick test in removeForNode() rely on that.
      if (n != nodeListeners_.end() && --n->second == 0) nodeListeners_.erase(n);
      l.node_ = nullptr;
    }
    dropped.push_back(std::move(*it));
  }
  listeners_.erase(keep, listeners_.end());
  if (dropped.empty()) return;
  // Claims of the removed listeners go as well. They can still be matched because removal leaves
  // `id_` as it was.
  for (auto& [id, state] : touches_) {
    auto& c = state.claimers;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](ListenerId claimer) {
                             return std::any_of(dropped.begin(), dropped.end(),
                                                [&](const Retained<InputListener>& d) { return d->id_ == claimer; });
                           }),
            c.end());
  }
}

void InputRouter::remove(ListenerId id) {
  if (id == 0) return;
  removeWhere([id](const InputListener& l) { return l.id_ == id; });
}

void InputRouter::remove(InputListener* listener) {
  if (!listener || !listener->registered_) return;
  remove(listener->id_);
}

void InputRouter::removeForNode(Node* node, bool recursive) {
  if (!node) return;
  if (!recursive) {
    // Node hooks arrive here for nodes without listeners too; the lookup spares those a walk of
    // the whole list.
    if (nodeListeners_.count(node)) removeWhere([node](const InputListener& l) { return l.node_ == node; });
    return;
  }
  // The subtree is gathered first, depth first, so that one pass over the listeners serves all its
  // nodes.
  std::unordered_set<Node*> subtree;
  std::vector<Node*> todo{node};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    subtree.insert(n);
    todo.insert(todo.end(), n->children().begin(), n->children().end());
  }
  removeWhere([&](const InputListener& l) { return l.node_ && subtree.count(l.node_); });
}

void InputRouter::removeAll() {
  removeWhere([](const InputListener& l) { return !l.engineOwned_; });
}

bool InputRouter::isRegistered(ListenerId id) const {
  return id != 0 && std::any_of(listeners_.begin(), listeners_.end(),
                                [id](const Retained<InputListener>& l) { return l->id_ == id; });
}

std::vector<Node*> InputRouter::listenerNodes() const {
  std::vector<Node*> out;
  out.reserve(nodeListeners_.size());
  for (const auto& [node, count] : nodeListeners_) out.push_back(node);
  return out;
}

const Touch* InputRouter::touch(int id) const {
  auto it = touches_.find(id);
  return it == touches_.end() ? nullptr : &it->second.touch;
}

// --- ordering -----------------------------------------------------------------

bool InputRouter::live(const InputListener& l) {
  // Asked when the order is drawn up and again just before a call, since an earlier handler may
  // have removed or disabled the listener or paused its node.
  if (!l.registered_ || !l.enabled_) return false;
  if (l.fixed_) return true;
  return l.node_ && l.node_->running() && !l.node_->paused();
}

// Returns a retaining snapshot, so handlers may add and remove listeners while it is walked. For
// example, fixed priorities -5 and 3 and nodes of drawing rank 0 and 7 get (group, key) pairs (0,
// -5), (2, 3), (1, 0) and (1, -7), and sort to: -5, rank 7, rank 0, 3.
std::vector<Retained<InputListener>> InputRouter::ordered(unsigned kindMask) const {
  struct Entry {
    InputListener* listener;
    int group;       // 0: fixed below zero, 1: scene graph, 2: fixed from zero
    long long key;   // fixed: the priority; scene graph: minus the drawing rank
  };
  std::vector<Entry> entries;
  bool anyNode = false;
  for (const Retained<InputListener>& r : listeners_) {
    if (!(kindMask & bit(r->kind_)) || !live(*r)) continue;
    entries.push_back({r.get(), r->fixed_ ? (r->priority_ < 0 ? 0 : 2) : 1, r->priority_});
    anyNode = anyNode || !r->fixed_;
  }
  // Walking the stage is skipped when no scene-graph listener is in play.
  if (anyNode) {
    // Only nodes of the running stage hear; rank them by drawing order.
    std::unordered_map<Node*, long long> rank;
    const std::vector<Node*> order = nodesInDrawingOrder(Engine::instance().runningStage());
    for (std::size_t i = 0; i < order.size(); ++i) rank[order[i]] = static_cast<long long>(i);
    std::erase_if(entries, [&](Entry& e) {
      if (e.group != 1) return false;
      auto it = rank.find(e.listener->node_);
      // The node is not among those drawn for the running stage, so its listener sits this event
      // out.
      if (it == rank.end()) return true;
      e.key = -it->second;  // top-most first
      return false;
    });
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.key != b.key) return a.key < b.key;
    // std::sort does not keep equal entries in place; the registration number settles ties.
    return a.listener->sequence_ < b.listener->sequence_;
  });
  std::vector<Retained<InputListener>> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.emplace_back(e.listener);
  return out;
}

// --- touches ------------------------------------------------------------------

void InputRouter::touchesBegan(const std::vector<ViewTouch>& touches) { dispatchTouches(Phase::Began, touches); }
void InputRouter::touchesMoved(const std::vector<ViewTouch>& touches) { dispatchTouches(Phase::Moved, touches); }
void InputRouter::touchesEnded(const std::vector<ViewTouch>& touches) { dispatchTouches(Phase::Ended, touches); }
void InputRouter::touchesCancelled(const std::vector<ViewTouch>& touches) {
  dispatchTouches(Phase::Cancelled, touches);
}

// Works in two passes: the first brings `touches_` up to date and gathers the touches to report,
// the second calls the listeners. Listeners form the outer loop, so a one-by-one listener gets
// through all touches of the event before the next listener hears of the first.
void InputRouter::dispatchTouches(Phase phase, const std::vector<ViewTouch>& in) {
  Engine& engine = Engine::instance();
  const bool fading = engine.inTransition();
  const bool over = phase == Phase::Ended || phase == Phase::Cancelled;

  // The touches of this event that listeners hear about.
  std::vector<Touch> event;
  for (const ViewTouch& v : in) {
    const Vec2 design = engine.viewToDesign(v.view);
    auto it = touches_.find(v.id);
    if (phase == Phase::Began) {
      if (it != touches_.end()) {
        log("input: touch %d began again before it ended; the earlier one is cancelled", v.id);
        // The nested cancel uses the last known position and erases the old entry, so `it` must
        // not be used after it; the state is looked up again below.
        touchesCancelled({{v.id, it->second.touch.viewLocation()}});
      }
      TouchState& state = touches_[v.id];
      // A touch that begins in a fade is still recorded, already abandoned, so it counts as down
      // until it lifts.
      state = TouchState{Touch(v.id, v.view, design), {}, fading};
      if (!fading) event.push_back(state.touch);
      continue;
    }
    if (it == touches_.end()) continue;  // never began (or began before a reset)
    // The mark stays: one event during a fade silences the touch for good, even if it ends after
    // the fade.
    if (fading) it->second.abandoned = true;
    if (it->second.abandoned) {
      // Abandoned touches must still leave the map, or the next touch with this id would seem to
      // begin twice.
      if (over) touches_.erase(it);
      continue;
    }
    it->second.touch.moveTo(v.view, design);
    event.push_back(it->second.touch);
  }
  if (event.empty()) return;
  // This must come before the snapshot: ordered() leaves quiet listeners out, so they would miss
  // their cancel, and the cancel handlers may themselves change the listeners.
  if (phase != Phase::Began) dropQuietClaimers(event);

  const std::vector<Retained<InputListener>> listeners = ordered(kTouchKinds);
  std::vector<bool> swallowed(event.size(), false);
  for (const Retained<InputListener>& r : listeners) {
    if (!live(*r)) continue;
    if (r->kind_ == ListenerKind::TouchAllAtOnce) {
      auto& l = static_cast<TouchAllAtOnceListener&>(*r);
      // Copies, here and below: a handler may replace itself while it runs.
      const TouchAllAtOnceListener::Handler handler = phase == Phase::Began   ? l.onBegan
                                                       : phase == Phase::Moved ? l.onMoved
                                                       : phase == Phase::Ended ? l.onEnded
                                                                               : l.onCancelled;
      if (handler) handler(event);
      continue;
    }
    auto& l = static_cast<TouchOneByOneListener&>(*r);
    // Checking live() per touch stops a listener that removes or disables itself on the first
    // touch from hearing the second.
    for (std::size_t i = 0; i < event.size() && live(l); ++i) {
      const Touch& t = event[i];
      // Looked up for each call, as an earlier handler may have reset the router or started a
      // stage switch.
      auto state = touches_.find(t.id());
      if (state == touches_.end() || state->second.abandoned) continue;
      if (phase == Phase::Began) {
        // Swallowing is per touch: if fingers 1 and 2 land in one event and a swallowing listener
        // claims only 1, later listeners are still asked about 2.
        if (swallowed[i] || !l.onBegan) continue;
        if (const std::function<bool(const Touch&)> began = l.onBegan; !began(t)) continue;
        state = touches_.find(t.id());  // the handler may have changed the touches
        // A handler may claim and also remove its listener or switch stages; then no claim is
        // stored, though the touch can still be swallowed below.
        if (state != touches_.end() && !state->second.abandoned && l.registered_)
          state->second.claimers.push_back(l.id_);
        if (l.swallowTouches()) swallowed[i] = true;
        continue;
      }
      const auto& claimers = state->second.claimers;
      if (std::find(claimers.begin(), claimers.end(), l.id_) == claimers.end()) continue;
      const std::function<void(const Touch&)> handler = phase == Phase::Moved   ? l.onMoved
                                                         : phase == Phase::Ended ? l.onEnded
                                                                                 : l.onCancelled;
      if (handler) handler(t);
    }
  }
  // Erased only after the handlers, so touch() still answers while they run, and by id, since a
  // handler may have erased the entry already.
  if (over)
    for (const Touch& t : event) touches_.erase(t.id());
}

void InputRouter::dropQuietClaimers(const std::vector<Touch>& event) {
  for (const Touch& t : event) {
    auto state = touches_.find(t.id());
    if (state == touches_.end()) continue;
    std::vector<Retained<InputListener>> quiet;
    auto& claimers = state->second.claimers;
    // Claims are taken off first and handlers run afterwards, because a handler may change
    // `touches_` or `listeners_` and upset this walk.
    std::erase_if(claimers, [&](ListenerId id) {
      auto it = std::find_if(listeners_.begin(), listeners_.end(),
                             [id](const Retained<InputListener>& l) { return l->id_ == id; });
      if (it == listeners_.end() || live(**it)) return false;
      quiet.push_back(*it);
      return true;
    });
    for (const Retained<InputListener>& r : quiet) {
      if (!r->registered_) continue;  // removed by an earlier handler
      // The cast holds because only the one-by-one branch of dispatchTouches() adds claimers.
      const auto& l = static_cast<const TouchOneByOneListener&>(*r);
      if (const std::function<void(const Touch&)> cancelled = l.onCancelled) cancelled(t);
    }
  }
}

void InputRouter::injectTouchDown(int id, Vec2 design) {
  touchesBegan({{id, Engine::instance().designToView(design)}});
}
void InputRouter::injectTouchMove(int id, Vec2 design) {
  touchesMoved({{id, Engine::instance().designToView(design)}});
}
void InputRouter::injectTouchUp(int id, Vec2 design) {
  touchesEnded({{id, Engine::instance().designToView(design)}});
}
void InputRouter::injectTouchCancel(int id, Vec2 design) {
  touchesCancelled({{id, Engine::instance().designToView(design)}});
}

// --- keys and the accelerometer ---------------------------------------------------

void InputRouter::keyPressed(KeyCode code) { dispatchKey(code, true); }
void InputRouter::keyReleased(KeyCode code) { dispatchKey(code, false); }

void InputRouter::dispatchKey(KeyCode code, bool pressed) {
  if (Engine::instance().inTransition()) return;
  // Keys have no claims: every live key listener hears each one. The snapshot lasts until the loop
  // ends.
  for (const Retained<InputListener>& r : ordered(bit(ListenerKind::Key))) {
    if (!live(*r)) continue;
    auto& l = static_cast<KeyListener&>(*r);
    const std::function<void(KeyCode)> handler = pressed ? l.onPressed : l.onReleased;
    if (handler) handler(code);
  }
}

void InputRouter::accelerated(const Acceleration& reading) {
  // The switch is read once per reading, so a handler that turns it off affects the next reading,
  // not the rest of this one.
  if (!accelerometerOn_ || Engine::instance().inTransition()) return;
  for (const Retained<InputListener>& r : ordered(bit(ListenerKind::Acceleration))) {
    if (!live(*r)) continue;
    auto& l = static_cast<AccelerationListener&>(*r);
    if (const std::function<void(const Acceleration&)> handler = l.onAcceleration) handler(reading);
  }
}

// --- engine hooks -----------------------------------------------------------------

void InputRouter::nodeCleanedUp(Node* node) { removeForNode(node, false); }

// Only the pointer's value is compared on this path, so the node may be partway through its
// destruction.
void InputRouter::nodeDestroyed(Node* node) { removeForNode(node, false); }

void InputRouter::stageSwitchStarted() {
  // The entries stay until their touches lift, and no cancel is sent. If an event is being
  // dispatched, its remaining one-by-one calls for these touches are skipped.
  for (auto& [id, state] : touches_) {
    state.abandoned = true;
    state.claimers.clear();
  }
}

void InputRouter::reset() {
  // No cancels are sent here either. The id counter runs on, so ids from before a reset stay
  // unknown afterwards.
  removeWhere([](const InputListener&) { return true; });
  touches_.clear();
  accelerometerOn_ = false;
}

}  // namespace eng
