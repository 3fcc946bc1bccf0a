// The root of a node tree that the engine runs: one stage runs at a time.
// A stage and the screens in it span the whole design space, origin at the
// lower left.
#pragma once

#include "engine/scene/node.h"

namespace eng {

class Stage : public Node {
 public:
  static Stage* create();
  bool init() override;
};

// The base of every screen: a node spanning the design space.
class Screen : public Node {
 public:
  static Screen* create();
  bool init() override;
};

}  // namespace eng
