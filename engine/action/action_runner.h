// Runs every node's actions once per frame step.
//
// The runner keeps each running action and its node alive. Actions of nodes
// outside the running stage, or paused, wait. An action started during a
// step first advances on the next step, so its time counts from the moment
// it was started.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/object.h"
#include "engine/scene/node.h"

namespace eng {


class ActionRunner {
 public:
  void add(Node* target, Action* action);
  void stopAll(Node* target);
  void stop(Node* target, Action* action);
  void stopByTag(Node* target, int tag);
  void step(float dt);
  // Stops everything (engine shutdown).
  void clear();
  std::size_t size() const;
  // The nodes that have running actions, each once (checks after a run).
  std::vector<Node*> targets() const;

 private:
  struct Entry {
    Retained<Node> target;
    Retained<Action> action;
    bool alive = true;
  };
  void finish(Entry& e);
  void compact();

  std::vector<Entry> entries_;
  bool stepping_ = false;
  bool dirty_ = false;
};

}  // namespace eng
