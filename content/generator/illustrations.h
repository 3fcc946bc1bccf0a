// The illustration set the generator draws from: one JSON file of SVG
// bodies, each drawn on a square of `size()` units (see content/README.md).
#pragma once

#include <map>
#include <string>

namespace contentgen {

class Illustrations {
 public:
  // Reads "<dir>/icons.json"; false with a reason when it cannot.
  bool load(const std::string& dir, std::string& error);
  bool has(const std::string& name) const { return find(name) != nullptr; }
  // The SVG of one illustration on its own square (0 0 size size), mirrored
  // where the set defines the name as a mirrored other; empty when unknown.
  std::string svg(const std::string& name) const;
  int size() const { return size_; }
  std::size_t count() const { return bodies_.size(); }

 private:
  struct Entry {
    std::string body;
    bool mirrored = false;
  };
  const Entry* find(const std::string& name) const;
  std::map<std::string, Entry> bodies_;
  int size_ = 32;
};

}  // namespace contentgen
