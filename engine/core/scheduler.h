// Per-frame callbacks of engine services (not of nodes: nodes use actions).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Scheduler {
 public:
  // Calls `fn(dt)` on every frame step until unscheduled. A key that is
  // already scheduled is replaced. A callback unscheduled or replaced by
  // another callback is not called again, not even later in the same step;
  // one scheduled during a step is first called on the next.
  void everyFrame(const std::string& key, std::function<void(float)> fn);
  void unschedule(const std::string& key);
  bool scheduled(const std::string& key) const;
  void step(float dt);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string key;
    std::function<void(float)> fn;
    std::uint64_t serial = 0;  // new for every (re)scheduling
  };
  bool holds(std::uint64_t serial) const;
  std::vector<Entry> entries_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace eng
