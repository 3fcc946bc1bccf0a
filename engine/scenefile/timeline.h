// A scene file's timeline: keyframe tracks and named animations, played on
// the node it runs on.
//
//   Timeline* t = SceneFile::loadTimeline("exitMenu.csb");
//   popup->runAction(t);          // tracks find their nodes under `popup`
//   t->gotoFrameAndPause(0);
//   t->play("exitIn", false);
//
// A timeline is an action: it advances with the engine's frame step while
// its node is on the running stage and not paused, and it ends when the
// node's actions are stopped (the node is cleaned up, or stopAllActions).
// It never finishes by itself, so a screen can play animation after
// animation on it. Several timelines may run on one node; each keeps its own
// frame.
//
// Each track names its node by a path of child names relative to the node
// the timeline runs on ("." is that node itself); the paths are resolved
// when the timeline starts on a node, and a missing node is a content fault
// naming the file and the path. Until the first play or go-to the timeline
// leaves every node in the pose it has.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/object.h"
#include "engine/scenefile/scene_text.h"

namespace eng {

// One play, go-to or pause of a timeline, as an observer sees it: which
// file's timeline, the node it runs on ("" before it runs) and the call.
struct TimelineCall {
  enum class Kind { Play, GotoAndPause, Pause };
  Kind kind = Kind::Play;
  std::string file;
  std::string node;
  std::string animation;  // Play
  bool loop = false;      // Play
  float frame = 0;        // GotoAndPause
};

class Timeline : public Action {
 public:
  // Sees every play, go-to and pause of every timeline (tests, headless
  // traces); one observer at a time, none by default.
  static void setObserver(std::function<void(const TimelineCall&)> observer);

  // A timeline over parsed data (the loader shares one parse between the
  // timelines it makes); `file` names it in fault messages.
  static Timeline* create(std::shared_ptr<const scenetext::TimelineDesc> desc, std::string file);

  const std::string& file() const { return file_; }
  float frameRate() const { return desc_->frameRate; }
  bool hasAnimation(std::string_view name) const { return find(name) != nullptr; }
  // First and last frame of a named animation; a content fault when there is
  // no such animation.
  const scenetext::Animation& animation(std::string_view name) const;
  std::vector<std::string> animationNames() const;

  // Plays the named animation from its first frame to its last; once, or
  // looping back to the first frame (carrying the time past the end, so a
  // loop keeps its period). A content fault when the name is unknown.
  void play(std::string_view name, bool loop);
  // Shows that frame's pose and stops there.
  void gotoFrameAndPause(float frame);
  // Holds the current frame / goes on from it.
  void pause();
  void resume();

  bool playing() const { return playing_; }
  bool looping() const { return loop_; }
  float currentFrame() const { return frame_; }
  // The animation last played ("" after a go-to).
  const std::string& currentAnimation() const { return current_; }

  // Called when a play reaches its last frame: once for a play that runs
  // once, and at every wrap of a looping play. Replaces any earlier one.
  void setEndCallback(std::function<void()> fn) { endCallback_ = std::move(fn); }

  // --- action ---------------------------------------------------------------
  void start(Node* target) override;
  void step(float dt) override;
  bool done() const override { return false; }
  void stop() override;

 private:
  struct Bound {
    const scenetext::Track* track;
    Retained<Node> node;
  };
  const scenetext::Animation* find(std::string_view name) const;
  void report(TimelineCall::Kind kind, std::string_view name, bool loop, float frame) const;
  void apply();
  void ended();

  std::shared_ptr<const scenetext::TimelineDesc> desc_;
  std::string file_;
  std::vector<Bound> bound_;
  std::function<void()> endCallback_;
  std::string current_;
  unsigned plays_ = 0;  // counts plays and go-tos
  float frame_ = 0;
  float first_ = 0;
  float last_ = 0;
  bool posed_ = false;  // a play or go-to has set a frame to show
  bool playing_ = false;
  bool loop_ = false;
};

}  // namespace eng
