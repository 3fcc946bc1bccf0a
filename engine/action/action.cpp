/*
 * Turns elapsed time into progress and lets each action turn that progress into a position, scale,
 * colour, opacity or call on its node. Only the outermost action is stepped in seconds; composites
 * hand progress down through update(), so the elapsed time of a nested action matters only under
 * Forever, which steps its body. start() has to come before the first update, because it sets the
 * target and captures the values to interpolate from. A callback may stop the very action it runs
 * in, so composites look at stopped_ before going on to their next step.
 */
#include "engine/action/action.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/scene/node.h"
#include "engine/scene/progress_bar.h"

namespace eng {
namespace {

// Tolerance for "elapsed has reached the duration", so that n frames of the
// float frame interval reach n / 30 s despite rounding.
constexpr double kTimeEpsilon = 1e-6;

template <class T>
T lerp(T a, T b, float t) { return a + (b - a) * t; }

// Opacity and colour channels between two bytes; back and elastic easings
// carry t past 0 and 1, so the value is held at the byte's limits.
std::uint8_t byteBetween(std::uint8_t a, std::uint8_t b, float t) {
  // The bytes are mixed as floats and rounded to the nearest, not cut off: from 100 to 255 at t =
  // 0.5 is 177.5, which gives 178.
  return static_cast<std::uint8_t>(std::clamp(std::lround(lerp<float>(a, b, t)), 0L, 255L));
}

}  // namespace

// Clearing stopped_ here lets the same object run again, which Repeat and Forever rely on.
void Action::start(Node* target) {
  target_ = target;
  stopped_ = false;
}

void Action::stop() { stopped_ = true; }

void FiniteAction::start(Node* target) {
  Action::start(target);
  elapsed_ = 0;
}

void FiniteAction::step(float dt) {
  // Kept in double, so that adding many small frame times loses less than a float sum would.
  elapsed_ += dt;
  // A duration of zero counts as complete at once, which also avoids dividing by it.
  const double t = duration_ <= 0 ? 1.0 : std::min(1.0, elapsed_ / duration_);
  // Uses the same test as done(), so the update after which done() turns true has received exactly
  // 1 and the action ends on its final state rather than just short of it.
  update(elapsed_ + kTimeEpsilon >= duration_ ? 1.0f : static_cast<float>(t));
}

bool FiniteAction::done() const { return elapsed_ + kTimeEpsilon >= duration_; }

// --- easing ----------------------------------------------------------------

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of the same steepness, each shifted so that they meet at height 1 and the later
// ones dip less. At t = 0.5 the second applies: t becomes about -0.045, and the result is about
// 0.766.
float bounceOut(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
  if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
// Plays the ease-in at half size, then its mirror image. With quadIn, t = 0.75 gives 1 -
// quadIn(0.5) / 2 = 0.875.
float inOut(float (*in)(float), float t) {
  return t < 0.5f ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2;
}
// The power never reaches 0 (it is about 0.001 at t = 0), so the start is pinned explicitly.
float expoIn(float t) { return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1)); }
float cubicIn(float t) { return t * t * t; }
float quadIn(float t) { return t * t; }
float sineIn(float t) { return 1 - std::cos(t * kPi / 2); }
// Dips below 0 before rising, to about -0.088 at t = 0.5, so actions under this easing must accept
// negative progress.
float backIn(float t) { const float s = 1.70158f; return t * t * ((s + 1) * t - s); }
float elasticIn(float t) {
  if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
  return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1.075f) * 2 * kPi / 0.3f);
}
float bounceIn(float t) { return 1 - bounceOut(1 - t); }
float out(float (*in)(float), float t) { return 1 - in(1 - t); }
}  // namespace

// Pinning both ends here makes every curve land exactly on 0 and 1, whatever rounding the formulas
// bring. Between the ends, the back and elastic curves may leave that range.
float ease(Easing e, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  switch (e) {
    case Easing::Linear: return t;
    case Easing::SineIn: return sineIn(t);
    case Easing::SineOut: return out(sineIn, t);
    case Easing::SineInOut: return inOut(sineIn, t);
    case Easing::QuadIn: return quadIn(t);
    case Easing::QuadOut: return out(quadIn, t);
    case Easing::QuadInOut: return inOut(quadIn, t);
    case Easing::CubicIn: return cubicIn(t);
    case Easing::CubicOut: return out(cubicIn, t);
    case Easing::CubicInOut: return inOut(cubicIn, t);
    case Easing::ExponentialIn: return expoIn(t);
    case Easing::ExponentialOut: return out(expoIn, t);
    case Easing::ExponentialInOut: return inOut(expoIn, t);
    case Easing::BackIn: return backIn(t);
    case Easing::BackOut: return out(backIn, t);
    case Easing::BackInOut: return inOut(backIn, t);
    case Easing::ElasticIn: return elasticIn(t);
    case Easing::ElasticOut: return out(elasticIn, t);
    case Easing::ElasticInOut: return inOut(elasticIn, t);
    case Easing::BounceIn: return bounceIn(t);
    case Easing::BounceOut: return bounceOut(t);
    case Easing::BounceInOut: return inOut(bounceIn, t);
  }
  return t;
}

// --- instant and simple actions -----------------------------------------------

namespace {

// Changes nothing on the target; its duration alone holds back the steps after it in a sequence.
class Delay final : public FiniteAction {
 public:
  using FiniteAction::FiniteAction;
  void update(float) override {}
};

// An action of no duration that does its work once per start, whatever
// progress values an easing feeds it.
class Instant : public FiniteAction {
 public:
  Instant() : FiniteAction(0) {}
  void start(Node* target) override { FiniteAction::start(target); fired_ = false; }
  void update(float) override {
    if (fired_) return;
    // Set before fire(), so a callback that leads back into update() cannot fire a second time.
    fired_ = true;
    fire();
  }
  virtual void fire() = 0;

 private:
  bool fired_ = false;
};

class Call final : public Instant {
 public:
  explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
  void fire() override {
    // An empty std::function would throw when called, so it is passed over and the step does
    // nothing.
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
};

class SetVisible final : public Instant {
 public:
  explicit SetVisible(bool v) : v_(v) {}
  void fire() override { target_->setVisible(v_); }

 private:
  bool v_;
};

class RemoveSelf final : public Instant {
 public:
  void fire() override { target_->removeFromParent(true); }
};

// Maps its progress to a point in time and finds the step that holds it. For delay(1), call,
// moveBy(2) at t = 0.5 the time is 1.5: the delay and the call are completed on the way, and the
// move gets (1.5 - 1) / 2 = 0.25.
class Sequence final : public FiniteAction {
 public:
  explicit Sequence(std::vector<FiniteAction*> steps) : FiniteAction(totalOf(steps)) {
    for (FiniteAction* s : steps) steps_.emplace_back(s);
    started_.assign(steps_.size(), false);
  }
  void start(Node* target) override {
    FiniteAction::start(target);
    started_.assign(steps_.size(), false);
    // No step is started yet. Each one starts when it is reached, so a relative move or a fade
    // captures the state that the steps before it left behind.
    current_ = -1;
  }
  void stop() override {
    // Steps before the current one have already run to their end and later ones have not begun, so
    // only this one needs stopping.
    if (current_ >= 0 && !steps_[current_]->stopped()) steps_[current_]->stop();
    FiniteAction::stop();
  }
  void update(float t) override {
    if (steps_.empty()) return;
    const double at = double(t) * duration_;
    // The step that holds time `at`; the last one when t is 1, whatever the
    // steps' durations add up to in double (the total is a float sum, which
    // may fall short of it and would leave a closing call never reached).
    const int last = int(steps_.size()) - 1;
    int found = last;
    double begin = 0;
    for (int i = 0; i < last; ++i) {
      const double d = steps_[i]->duration();
      // The strict comparison gives a boundary to the following step and lets a zero-length step
      // be passed over; the loop below then completes it, so its call still fires.
      if (t < 1.0f && at < begin + d) { found = i; break; }
      begin += d;
    }
    if (found > current_) {
      // Finish the current step and every step skipped over, in order.
      for (int i = std::max(current_, 0); i < found; ++i) {
        // A long frame can jump over whole steps. They still have to be started, or they would
        // have no target and no captured values when set to 1.
        if (!started_[i]) begin_(i);
        steps_[i]->update(1);
        if (stopped_) return;  // a callback stopped this sequence
      }
    } else if (found < current_) {
      // Eased backwards: unwind the later steps to their start.
      for (int i = current_; i > found; --i)
        if (started_[i]) steps_[i]->update(0);
    }
    if (!started_[found]) begin_(found);
    current_ = found;
    const double d = steps_[found]->duration();
    // A zero-length step has no share of time to divide by and is simply completed.
    steps_[found]->update(d <= 0 ? 1.0f : float(std::clamp((at - begin) / d, 0.0, 1.0)));
  }

 private:
  static float totalOf(const std::vector<FiniteAction*>& steps) {
    float total = 0;
    for (FiniteAction* s : steps) total += s->duration();
    return total;
  }
  void begin_(int i) {
    started_[i] = true;
    steps_[i]->start(target_);
  }

  std::vector<Retained<FiniteAction>> steps_;
  std::vector<bool> started_;
  int current_ = -1;
};

// All steps start together and so capture the same initial state. Each runs at its own pace: with
// lengths 1 and 2, t = 0.75 means 1.5 seconds, so the first is held at 1 and the second gets 0.75.
class Together final : public FiniteAction {
 public:
  explicit Together(std::vector<FiniteAction*> steps) : FiniteAction(longestOf(steps)) {
    for (FiniteAction* s : steps) steps_.emplace_back(s);
  }
  void start(Node* target) override {
    FiniteAction::start(target);
    for (auto& s : steps_) s->start(target);
  }
  void stop() override {
    for (auto& s : steps_) s->stop();
    FiniteAction::stop();
  }
  void update(float t) override {
    const double at = double(t) * duration_;
    for (auto& s : steps_) {
      const double d = s->duration();
      // Only the top is capped, so negative progress from an easing still reaches the steps.
      s->update(d <= 0 ? 1.0f : float(std::min(1.0, at / d)));
      if (stopped_) return;
    }
  }

 private:
  static float longestOf(const std::vector<FiniteAction*>& steps) {
    float longest = 0;
    for (FiniteAction* s : steps) longest = std::max(longest, s->duration());
    return longest;
  }
  std::vector<Retained<FiniteAction>> steps_;
};

// Splits its progress into equal rounds and restarts the inner action for each. With 3 rounds, t =
// 0.5 gives 1.5: one round is completed, and the second stands at 0.5.
class Repeat final : public FiniteAction {
 public:
  Repeat(FiniteAction* inner, unsigned times)
      : FiniteAction(inner->duration() * float(times)), inner_(inner), times_(times) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    round_ = 0;
    if (times_ > 0) inner_->start(target);
  }
  void stop() override {
    inner_->stop();
    FiniteAction::stop();
  }
  void update(float t) override {
    // Has to come before the clamp below, where times_ - 1 would wrap around for zero.
    if (times_ == 0) return;
    const double rounds = double(t) * times_;
    // Easings may run t below 0 (back-in) or past 1: clamp before converting,
    // as a negative or too large double has no unsigned value.
    const auto target = static_cast<unsigned>(std::clamp(rounds, 0.0, double(times_ - 1)));
    while (round_ < target) {
      // Completing a round before restarting it means no call is skipped on a long frame, and a
      // relative move goes on from its full end point.
      inner_->update(1);
      if (stopped_) return;
      ++round_;
      inner_->start(target_);
    }
    inner_->update(t >= 1 ? 1.0f : float(rounds - round_));
  }

 private:
  Retained<FiniteAction> inner_;
  unsigned times_;
  unsigned round_ = 0;
};

// Never finishes by itself; it ends when stopped, by the runner or by a callback in its body. It
// derives from Action because it has no duration that a sequence could use.
class Forever final : public Action {
 public:
  explicit Forever(FiniteAction* inner) : inner_(inner) {}
  void start(Node* target) override {
    Action::start(target);
    inner_->start(target);
  }
  void stop() override {
    inner_->stop();
    Action::stop();
  }
  void step(float dt) override {
    const float period = inner_->duration();
    if (period <= 0) {
      // A zero-length body runs once per frame.
      inner_->step(dt);
      // The restart re-arms the calls in the body for the next frame. Without this branch, the
      // loop below could keep starting rounds that use up no time.
      if (!stopped_) inner_->start(target_);
      return;
    }
    inner_->step(dt);
    // Carry the time past the end of a round into the next round, so the
    // period stays exact however the frames fall.
    while (!stopped_ && inner_->done()) {
      // Read before start(), which resets the elapsed time. With a period of 1 and 1.25 seconds
      // elapsed, the new round begins 0.25 seconds in.
      const double over = inner_->overshoot();
      inner_->start(target_);
      // done() can hold slightly early through kTimeEpsilon, leaving nothing or a tiny negative
      // amount to carry over.
      if (over <= 0) break;
      inner_->step(float(over));
    }
  }
  bool done() const override { return false; }

 private:
  Retained<FiniteAction> inner_;
};

class MoveTo final : public FiniteAction {
 public:
  MoveTo(float d, Vec2 to, bool relative) : FiniteAction(d), to_(to), relative_(relative) {}
  // The end point is worked out at each start, so a repeated moveBy goes on from where the last
  // round ended, while moveTo keeps its fixed goal.
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->position();
    end_ = relative_ ? from_ + to_ : to_;
  }
  void update(float t) override { target_->setPosition(lerp(from_, end_, t)); }

 private:
  Vec2 to_, from_, end_;
  bool relative_;
};

class ScaleTo final : public FiniteAction {
 public:
  ScaleTo(float d, float sx, float sy, bool relative) : FiniteAction(d), sx_(sx), sy_(sy), relative_(relative) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
    // Relative scaling multiplies: a node at scale 2 scaled by 1.5 ends at 3.
    endX_ = relative_ ? fromX_ * sx_ : sx_;
    endY_ = relative_ ? fromY_ * sy_ : sy_;
  }
  void update(float t) override { target_->setScale(lerp(fromX_, endX_, t), lerp(fromY_, endY_, t)); }

 private:
  float sx_, sy_, fromX_ = 1, fromY_ = 1, endX_ = 1, endY_ = 1;
  bool relative_;
};

class RotateTo final : public FiniteAction {
 public:
  RotateTo(float d, float deg, bool relative) : FiniteAction(d), deg_(deg), relative_(relative) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->rotation();
    end_ = relative_ ? from_ + deg_ : deg_;
  }
  // Interpolates the plain numbers and does not look for the shorter way round: from 350 to 10 it
  // turns back through 340 degrees.
  void update(float t) override { target_->setRotation(lerp(from_, end_, t)); }

 private:
  float deg_, from_ = 0, end_ = 0;
  bool relative_;
};

class FadeTo final : public FiniteAction {
 public:
  FadeTo(float d, std::uint8_t to) : FiniteAction(d), to_(to) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    // Fades begin at the current opacity, so fadeIn on a node that is already opaque shows no
    // change.
    from_ = target->opacity();
  }
  void update(float t) override {
    target_->setOpacity(byteBetween(from_, to_, t));
  }

 private:
  std::uint8_t to_, from_ = 255;
};

class TintTo final : public FiniteAction {
 public:
  TintTo(float d, Color3 to) : FiniteAction(d), to_(to) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    from_ = target->color();
  }
  void update(float t) override {
    auto mix = [t](unsigned char a, unsigned char b) { return byteBetween(a, b, t); };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
  }

 private:
  Color3 to_, from_;
};

class ProgressFromTo final : public FiniteAction {
 public:
  ProgressFromTo(float d, float from, float to) : FiniteAction(d), from_(from), to_(to) {}
  void update(float t) override {
    // On a node that is not a progress bar nothing is set, but the time still passes.
    if (auto* bar = dynamic_cast<ProgressBar*>(target_)) bar->setPercentage(lerp(from_, to_, t));
  }

 private:
  float from_, to_;
};

// Keeps the inner action's duration and bends only its progress. The inner action is never
// stepped, so its own elapsed time plays no part.
class Eased final : public FiniteAction {
 public:
  Eased(FiniteAction* inner, Easing e) : FiniteAction(inner->duration()), inner_(inner), easing_(e) {}
  void start(Node* target) override {
    FiniteAction::start(target);
    inner_->start(target);
  }
  void stop() override {
    inner_->stop();
    FiniteAction::stop();
  }
  void update(float t) override { inner_->update(ease(easing_, t)); }

 private:
  Retained<FiniteAction> inner_;
  Easing easing_;
};

// The builders below hand back autoreleased actions, like every factory.
template <class T, class... A>
T* made(A&&... args) {
  T* a = new T(std::forward<A>(args)...);
  // The caller gets no reference of its own to release; whoever wants to keep the action must
  // retain it, as the composites and the runner do through Retained.
  a->autorelease();
  return a;
}

}  // namespace

double FiniteAction::overshoot() const { return elapsed_ - duration_; }

namespace act {

FiniteAction* delay(float s) { return made<Delay>(s); }
FiniteAction* call(std::function<void()> fn) { return made<Call>(std::move(fn)); }
FiniteAction* sequence(std::vector<FiniteAction*> steps) { return made<Sequence>(std::move(steps)); }
FiniteAction* together(std::vector<FiniteAction*> steps) { return made<Together>(std::move(steps)); }
FiniteAction* repeat(FiniteAction* inner, unsigned times) { return made<Repeat>(inner, times); }
Action* forever(FiniteAction* inner) { return made<Forever>(inner); }
FiniteAction* moveTo(float s, Vec2 to) { return made<MoveTo>(s, to, false); }
FiniteAction* moveBy(float s, Vec2 by) { return made<MoveTo>(s, by, true); }
FiniteAction* scaleTo(float s, float k) { return made<ScaleTo>(s, k, k, false); }
FiniteAction* scaleTo(float s, float sx, float sy) { return made<ScaleTo>(s, sx, sy, false); }
FiniteAction* scaleBy(float s, float k) { return made<ScaleTo>(s, k, k, true); }
FiniteAction* rotateTo(float s, float deg) { return made<RotateTo>(s, deg, false); }
FiniteAction* rotateBy(float s, float deg) { return made<RotateTo>(s, deg, true); }
FiniteAction* fadeIn(float s) { return made<FadeTo>(s, std::uint8_t{255}); }
FiniteAction* fadeOut(float s) { return made<FadeTo>(s, std::uint8_t{0}); }
FiniteAction* fadeTo(float s, std::uint8_t o) { return made<FadeTo>(s, o); }
FiniteAction* tintTo(float s, Color3 to) { return made<TintTo>(s, to); }
FiniteAction* show() { return made<SetVisible>(true); }
FiniteAction* hide() { return made<SetVisible>(false); }
FiniteAction* removeSelf() { return made<RemoveSelf>(); }
FiniteAction* progressFromTo(float s, float from, float to) { return made<ProgressFromTo>(s, from, to); }
FiniteAction* eased(FiniteAction* inner, Easing e) { return made<Eased>(inner, e); }

}  // namespace act
}  // namespace eng
