/*
 * Runs keyed callbacks on each step, in list order. Every registration takes a fresh serial, and
 * the step walks a copy of the list but checks each serial against the live one just before
 * calling.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

namespace eng {

void Scheduler::everyFrame(const std::string& key, std::function<void(float)> fn) {
  for (Entry& e : entries_)
    if (e.key == key) {
      e.fn = std::move(fn);
      // A step already under way holds the old serial in its copy, so it skips this entry.
      e.serial = nextSerial_++;
      return;
    }
  entries_.push_back({key, std::move(fn), nextSerial_++});
}

void Scheduler::unschedule(const std::string& key) {
  std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
}

bool Scheduler::scheduled(const std::string& key) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
}

bool Scheduler::holds(std::uint64_t serial) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.serial == serial; });
}

void Scheduler::step(float dt) {
  // Copy: a callback may schedule or unschedule.
  const std::vector<Entry> snapshot = entries_;
  for (const Entry& e : snapshot)
    if (holds(e.serial)) e.fn(dt);
}

}  // namespace eng
