// Timed actions run on nodes.
//
// Finite actions have a duration and are driven by progress: `update(t)`
// with t in [0, 1] sets the target's state for that point of the action, so
// an easing can remap t (even back and forth, as bounce does) and a sequence
// can hand each step its share of the time. Endless actions (repeat
// forever) are driven by `step(dt)` instead.
//
// Build actions with the functions in namespace `act`:
//   node->runAction(act::forever(act::sequence({act::delay(1), act::call(f)})));
#pragma once

#include <functional>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace eng {

class Node;

class Action : public Object {
 public:
  // Called when the action starts on a target (again for every repeat).
  virtual void start(Node* target);
  // Advances by dt seconds of game time.
  virtual void step(float dt) = 0;
  virtual bool done() const = 0;
  // Called once when the action is stopped or finished; stops nested actions.
  virtual void stop();

  Node* target() const { return target_; }
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // True once stopped: a sequence checks it after each callback and ends.
  bool stopped() const { return stopped_; }

 protected:
  Node* target_ = nullptr;
  bool stopped_ = false;

 private:
  int tag_ = -1;
};

class FiniteAction : public Action {
 public:
  explicit FiniteAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
  float duration() const { return duration_; }
  void start(Node* target) override;
  void step(float dt) override;
  bool done() const override;
  // Sets the state at progress t in [0, 1].
  virtual void update(float t) = 0;
  // Time stepped past the end (0 or more once done).
  double overshoot() const;

 protected:
  float duration_;
  double elapsed_ = 0;
};

enum class Easing {
  Linear,
  SineIn, SineOut, SineInOut,
  QuadIn, QuadOut, QuadInOut,
  CubicIn, CubicOut, CubicInOut,
  ExponentialIn, ExponentialOut, ExponentialInOut,
  BackIn, BackOut, BackInOut,
  ElasticIn, ElasticOut, ElasticInOut,
  BounceIn, BounceOut, BounceInOut,
};

// The easing curve at t in [0, 1]; every curve maps 0 to 0 and 1 to 1.
float ease(Easing e, float t);

namespace act {

FiniteAction* delay(float seconds);
FiniteAction* call(std::function<void()> fn);
FiniteAction* sequence(std::vector<FiniteAction*> steps);
// All steps at once; lasts as long as the longest.
FiniteAction* together(std::vector<FiniteAction*> steps);
FiniteAction* repeat(FiniteAction* inner, unsigned times);
Action* forever(FiniteAction* inner);

FiniteAction* moveTo(float seconds, Vec2 to);
FiniteAction* moveBy(float seconds, Vec2 by);
FiniteAction* scaleTo(float seconds, float s);
FiniteAction* scaleTo(float seconds, float sx, float sy);
FiniteAction* scaleBy(float seconds, float s);
FiniteAction* rotateTo(float seconds, float degrees);
FiniteAction* rotateBy(float seconds, float degrees);
FiniteAction* fadeIn(float seconds);
FiniteAction* fadeOut(float seconds);
FiniteAction* fadeTo(float seconds, std::uint8_t opacity);
FiniteAction* tintTo(float seconds, Color3 to);
FiniteAction* show();
FiniteAction* hide();
FiniteAction* removeSelf();
// Progress bars only: from one percentage to another.
FiniteAction* progressFromTo(float seconds, float fromPercent, float toPercent);

FiniteAction* eased(FiniteAction* inner, Easing e);

}  // namespace act
}  // namespace eng
