// Per-frame callbacks of engine services (not of nodes: nodes use actions).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Scheduler {
 public:
  // Calls `fn(dt)` on every frame step until unscheduled. A key that is
  // already scheduled is replaced.
  void everyFrame(const std::string& key, std::function<void(float)> fn);
  void unschedule(const std::string& key);
  bool scheduled(const std::string& key) const;
  void step(float dt);
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    std::string key;
    std::function<void(float)> fn;
  };
  std::vector<Entry> entries_;
};

}  // namespace eng
