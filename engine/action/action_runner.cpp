/*
 * Keeps a list of running actions with their nodes and advances each by the frame time. Entries
 * are only marked dead by finish() and are removed later by compact(), because callbacks may start
 * or stop actions while step() is walking the list by index. Each node also carries a count of its
 * live entries, which add() and finish() keep in balance.
 */
#include "engine/action/action_runner.h"

#include <algorithm>

#include "engine/action/action.h"
#include "engine/scene/node.h"

namespace eng {

void ActionRunner::add(Node* target, Action* action) {
  action->start(target);
  entries_.push_back({Retained<Node>(target), Retained<Action>(action), true});
  ++target->actionCountSlot();
}

void ActionRunner::finish(Entry& e) {
  // Makes a second finish harmless, so the node's count goes down once per entry.
  if (!e.alive) return;
  // Marked dead before stop() runs, so a nested request to stop the same entry finds nothing left
  // to do.
  e.alive = false;
  if (!e.action->stopped()) e.action->stop();
  --e.target->actionCountSlot();
  dirty_ = true;
}

void ActionRunner::stopAll(Node* target) {
  if (target->actionCountSlot() == 0) return;
  for (Entry& e : entries_)
    if (e.alive && e.target.get() == target) finish(e);
  // During a step, removal waits for the end of step(), since erasing now would shift the entries
  // it is indexing.
  if (!stepping_) compact();
}

void ActionRunner::stop(Node* target, Action* action) {
  for (Entry& e : entries_)
    if (e.alive && e.target.get() == target && e.action.get() == action) finish(e);
  if (!stepping_) compact();
}

void ActionRunner::stopByTag(Node* target, int tag) {
  for (Entry& e : entries_)
    if (e.alive && e.target.get() == target && e.action->tag() == tag) finish(e);
  if (!stepping_) compact();
}

void ActionRunner::step(float dt) {
  stepping_ = true;
  // Entries added by callbacks during this step sit past `count` and wait.
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Index, not reference: callbacks may append and reallocate.
    if (!entries_[i].alive) continue;
    Node* target = entries_[i].target.get();
    if (!target->running() || target->paused()) continue;
    // This extra reference keeps the action alive through its own step, even if a callback changes
    // the list.
    Retained<Action> action = entries_[i].action;
    action->step(dt);
    // Liveness is checked again because a callback may have finished this entry already.
    if (entries_[i].alive && (action->stopped() || action->done())) finish(entries_[i]);
  }
  stepping_ = false;
  compact();
}

void ActionRunner::compact() {
  if (!dirty_) return;
  dirty_ = false;
  // Move the dead entries out first: releasing them may destroy nodes whose
  // destructors call back into the runner.
  std::vector<Entry> dead;
  // The stable partition keeps the surviving actions in the order they were added, which is the
  // order they run in.
  auto keep = std::stable_partition(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive; });
  std::move(keep, entries_.end(), std::back_inserter(dead));
  entries_.erase(keep, entries_.end());
}

void ActionRunner::clear() {
  for (Entry& e : entries_) finish(e);
  std::vector<Entry> all;
  // The list is emptied before the references are released, so code run by a destructor sees no
  // old entries.
  all.swap(entries_);
  dirty_ = false;
}

std::vector<Node*> ActionRunner::targets() const {
  std::vector<Node*> out;
  for (const Entry& e : entries_)
    if (e.alive && std::find(out.begin(), out.end(), e.target.get()) == out.end()) out.push_back(e.target.get());
  return out;
}

std::size_t ActionRunner::size() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive; });
}

}  // namespace eng
