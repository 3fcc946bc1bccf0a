/*
 * Turns parsed keyframe tracks into node changes, one frame number at a time. Starting on a node
 * resolves each track's path once into a retained node; from then on a play, a go-to or a step
 * sets the frame number and apply() writes each track's value at that frame to its node. A play or
 * go-to made before the start only records its state, and start() shows it. Steps advance the
 * frame only while playing, and the end callback runs after the pose is written, so it may safely
 * change the playback state.
 */
#include "engine/scenefile/timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/base/fault.h"
#include "engine/scene/node.h"
#include "engine/scene/picture.h"

namespace eng {
namespace {

using scenetext::Keyframe;
using scenetext::Property;
using scenetext::Track;

// Frames are counted in float; this much short of the last frame counts as
// having reached it, so n steps of 1/30 s reach frame n at 30 frames/s.
constexpr float kFrameEpsilon = 1e-3f;

// Clamps before narrowing, since a plain cast would wrap 256 to 0.
std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Walks one child name per "/" part, so "a/b" asks the target for "a" and that node for "b"; null
// as soon as a part is missing.
Node* resolve(Node* target, const std::string& path) {
  if (path == ".") return target;
  Node* n = target;
  std::size_t begin = 0;
  while (n && begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    n = n->child(std::string_view(path).substr(begin, end - begin));
    begin = end + 1;
  }
  return n;
}

// Sets the track's value at `frame` on the node: the keyframe at or before
// the frame, eased towards the next one for the continuous properties.
void applyTrack(const Track& tr, Node* node, float frame) {
  const std::vector<Keyframe>& keys = tr.keys;
  // The first key past the frame. With keys at 10 and 20, frames 10 to just under 20 give a = 10
  // and b = 20; before the first key or from the last one on, b is null and the end key's value
  // holds. The track needs at least one key.
  auto it = std::upper_bound(keys.begin(), keys.end(), frame,
                             [](float f, const Keyframe& k) { return f < k.frame; });
  const Keyframe* a = it == keys.begin() ? &keys.front() : &*(it - 1);
  const Keyframe* b = (it == keys.begin() || it == keys.end()) ? nullptr : &*it;
  float t = 0;
  // Never divides by zero, because no two keys share a frame. Frame 15 between keys 10 and 20
  // eases 0.5.
  if (b) t = ease(a->easing, (frame - a->frame) / (b->frame - a->frame));
  auto mix = [&](int i) { return b ? a->v[i] + (b->v[i] - a->v[i]) * t : a->v[i]; };
  switch (tr.property) {
    case Property::Position: node->setPosition(mix(0), mix(1)); break;
    case Property::Scale: node->setScale(mix(0), mix(1)); break;
    case Property::Rotation: node->setRotation(mix(0)); break;
    case Property::Opacity: node->setOpacity(toByte(mix(0))); break;
    case Property::Color: node->setColor({toByte(mix(0)), toByte(mix(1)), toByte(mix(2))}); break;
    case Property::Visible: node->setVisible(a->v[0] != 0); break;
    case Property::Picture: {
      auto* picture = static_cast<Picture*>(node);  // checked when bound
      if (picture->file() != a->text) picture->setPicture(a->text);
      break;
    }
  }
}

}  // namespace

Timeline* Timeline::create(std::shared_ptr<const scenetext::TimelineDesc> desc, std::string file) {
  auto* t = new Timeline();
  t->desc_ = std::move(desc);
  t->file_ = std::move(file);
  t->autorelease();
  return t;
}

const scenetext::Animation* Timeline::find(std::string_view name) const {
  for (const scenetext::Animation& a : desc_->animations)
    if (a.name == name) return &a;
  return nullptr;
}

const scenetext::Animation& Timeline::animation(std::string_view name) const {
  const scenetext::Animation* a = find(name);
  if (!a) contentFault("timeline \"%s\": no animation \"%.*s\"", file_.c_str(), int(name.size()), name.data());
  return *a;
}

std::vector<std::string> Timeline::animationNames() const {
  std::vector<std::string> names;
  for (const scenetext::Animation& a : desc_->animations) names.push_back(a.name);
  return names;
}

namespace {
std::function<void(const TimelineCall&)>& observer() {
  static std::function<void(const TimelineCall&)> o;
  return o;
}
}  // namespace

void Timeline::setObserver(std::function<void(const TimelineCall&)> o) { observer() = std::move(o); }

void Timeline::report(TimelineCall::Kind kind, std::string_view name, bool loop, float frame) const {
  if (!observer()) return;
  TimelineCall c;
  c.kind = kind;
  c.file = file_;
  c.node = target() ? target()->name() : "";
  c.animation = std::string(name);
  c.loop = loop;
  c.frame = frame;
  observer()(c);
}

void Timeline::play(std::string_view name, bool loop) {
  const scenetext::Animation& a = animation(name);
  report(TimelineCall::Kind::Play, a.name, loop, 0);
  ++plays_;
  // Copied from the parsed data, so the name passed in may be a view of current_ itself.
  current_ = a.name;
  first_ = float(a.first);
  last_ = float(a.last);
  frame_ = first_;
  loop_ = loop;
  playing_ = true;
  posed_ = true;
  apply();
}

void Timeline::gotoFrameAndPause(float frame) {
  report(TimelineCall::Kind::GotoAndPause, "", false, frame);
  ++plays_;
  // With no current animation, resume() does nothing after a go-to.
  current_.clear();
  frame_ = std::max(0.0f, frame);
  playing_ = false;
  loop_ = false;
  posed_ = true;
  apply();
}

void Timeline::pause() {
  report(TimelineCall::Kind::Pause, "", false, frame_);
  playing_ = false;
}

void Timeline::resume() {
  // Only a play that has not reached its end goes on.
  if (!current_.empty() && (loop_ || frame_ + kFrameEpsilon < last_)) playing_ = true;
}

void Timeline::start(Node* target) {
  Action::start(target);
  bound_.clear();
  for (const Track& tr : desc_->tracks) {
    Node* n = resolve(target, tr.path);
    if (!n)
      contentFault("timeline \"%s\": no node \"%s\" under \"%s\"", file_.c_str(), tr.path.c_str(),
                   target->name().c_str());
    if (tr.property == Property::Picture && !dynamic_cast<Picture*>(n))
      contentFault("timeline \"%s\": node \"%s\" is not a picture", file_.c_str(), tr.path.c_str());
    // The track pointer stays valid because desc_ shares ownership of the parsed data.
    bound_.push_back({&tr, Retained<Node>(n)});
  }
  if (posed_) apply();
}

void Timeline::stop() {
  Action::stop();
  playing_ = false;
  bound_.clear();
}

void Timeline::apply() {
  if (!target_ || stopped_) return;
  for (const Bound& b : bound_) applyTrack(*b.track, b.node.get(), frame_);
}

void Timeline::step(float dt) {
  if (!playing_ || stopped_) return;
  frame_ += dt * desc_->frameRate;
  if (frame_ + kFrameEpsilon < last_) {
    apply();
    return;
  }
  const float span = last_ - first_;
  // A span of zero must end here even when looping: the wrap below would subtract nothing and
  // never finish.
  if (!loop_ || span <= 0) {
    frame_ = last_;
    playing_ = false;
    apply();
    ended();
    return;
  }
  // Wrap, once per period that has passed, keeping the time past the end.
  int wraps = 0;
  // For frames 0 to 10, a long step to frame 23 wraps twice and leaves frame 3.
  while (frame_ + kFrameEpsilon >= last_) {
    frame_ -= span;
    ++wraps;
  }
  // The tolerance can wrap slightly early: 9.9995 less 10 is -0.0005, which is raised back to the
  // first frame.
  frame_ = std::max(frame_, first_);
  apply();
  // A callback that plays or goes to another frame ends this play's calls.
  const unsigned play = plays_;
  // One call per wrap; a pause or stop from the callback also drops the remaining calls.
  for (int i = 0; i < wraps && plays_ == play && playing_ && !stopped_; ++i) ended();
}

void Timeline::ended() {
  if (!endCallback_) return;
  // A copy: the callback may replace itself or play another animation.
  std::function<void()> fn = endCallback_;
  fn();
}

}  // namespace eng
