// The engine's director: the running stage and the switch between stages,
// the design resolution, the frame loop and its one stepping entry.
//
// `step(dt)` is the whole frame: network completions posted to the main
// thread, service callbacks, actions, a pending stage switch and the fade,
// drawing, then the release pool. The desktop runner, the headless runner
// and the tests all advance the game through it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/action_runner.h"
#include "engine/base/geometry.h"
#include "engine/base/object.h"
#include "engine/core/scheduler.h"
#include "engine/core/window.h"

namespace eng {

class Stage;

enum class FitPolicy {
  ExactFit = 0,  // stretch the design space over the whole frame, x and y apart
};

class Engine {
 public:
  static Engine& instance();

  // --- window and resolution ----------------------------------------------
  Window* window() const { return window_.get(); }
  void setWindow(std::unique_ptr<Window> w) { window_ = std::move(w); }
  // How the game gets a window when it asks for one (the runner installs the
  // SDL or headless factory); the default makes a PlainWindow of 960 x 640.
  using WindowFactory = std::function<std::unique_ptr<Window>(const std::string& name)>;
  void setWindowFactory(WindowFactory f) { windowFactory_ = std::move(f); }
  std::unique_ptr<Window> createWindow(const std::string& name);

  void setDesignResolution(Size design, FitPolicy policy);
  Size designSize() const { return design_; }
  FitPolicy fitPolicy() const { return policy_; }
  // The window's frame in view pixels (the design size when there is none).
  Size frameSize() const;
  // With exact fit the whole design space is visible.
  Size visibleSize() const { return design_; }
  Vec2 visibleOrigin() const { return {0, 0}; }
  // View pixels (origin top left, y down) to design space and back.
  Vec2 viewToDesign(Vec2 view) const;
  Vec2 designToView(Vec2 design) const;

  void setFrameInterval(float seconds) { frameInterval_ = seconds; }
  float frameInterval() const { return frameInterval_; }
  void setShowStats(bool on) { showStats_ = on; }
  bool showStats() const { return showStats_; }

  // --- frame loop -----------------------------------------------------------
  void stopLoop() { loopRunning_ = false; }
  void startLoop() { loopRunning_ = true; }
  bool loopRunning() const { return loopRunning_; }

  // Advances game time by dt and runs one frame (nothing while stopped).
  void step(float dt);
  double time() const { return time_; }
  std::uint64_t frames() const { return frames_; }

  // Called once per frame after the update, to draw (the renderer sets it).
  void setDrawHook(std::function<void()> draw) { drawHook_ = std::move(draw); }

  // --- stages ---------------------------------------------------------------
  // Runs the first stage at once, without a transition.
  void runFirstStage(Stage* stage);
  // Replaces the running stage through a fade of `seconds` through `color`.
  // The switch begins at the end of the current (or next) frame step.
  void replaceStage(Stage* stage, float seconds, Color3 color = {0, 0, 0});
  // The stage that runs: during a fade, the incoming one.
  Stage* runningStage() const { return running_.get(); }
  // The stage being faded out, or null.
  Stage* outgoingStage() const { return outgoing_.get(); }
  bool inTransition() const { return fadeDuration_ > 0 && (outgoing_ || pendingFade_); }
  // Opacity 0-255 of the fade colour over the frame (0 when not fading);
  // the outgoing stage shows while `fadeShowsOutgoing()`.
  std::uint8_t fadeOpacity() const;
  bool fadeShowsOutgoing() const;
  Color3 fadeColor() const { return fadeColor_; }

  // --- services -------------------------------------------------------------
  ActionRunner& actions() { return actions_; }
  Scheduler& scheduler() { return scheduler_; }
  void purgeImageCache();

  // Ends the director: the running stage exits and is released at the end
  // of the current step; `ended()` tells the runner to stop.
  void end() { endRequested_ = true; }
  bool ended() const { return ended_; }

  // Services that hand work to other threads (network transfers) register a
  // hook here once; it runs whenever the director ends or the engine is
  // reset, after the stages have exited, so that nothing they deliver later
  // reaches a torn-down game. Hooks stay registered across resets.
  void addShutdownHook(std::function<void()> hook) { shutdownHooks_.push_back(std::move(hook)); }

  // Back to a fresh engine (tests and the runner's start): stages released,
  // actions and callbacks dropped, time zero, loop running.
  void reset();

 private:
  Engine();
  void beginPendingSwitch();
  void finishTransition();
  void tearDown();

  std::unique_ptr<Window> window_;
  WindowFactory windowFactory_;
  Size design_{960, 640};
  FitPolicy policy_ = FitPolicy::ExactFit;
  float frameInterval_ = 1.0f / 60;
  bool showStats_ = false;
  bool loopRunning_ = true;
  double time_ = 0;
  std::uint64_t frames_ = 0;
  std::function<void()> drawHook_;

  Retained<Stage> running_;
  Retained<Stage> outgoing_;
  Retained<Stage> pending_;
  bool pendingFade_ = false;
  float fadeDuration_ = 0;
  double fadeElapsed_ = 0;
  Color3 fadeColor_;

  ActionRunner actions_;
  Scheduler scheduler_;
  bool endRequested_ = false;
  bool ended_ = false;
  std::vector<std::function<void()>> shutdownHooks_;
};

}  // namespace eng
