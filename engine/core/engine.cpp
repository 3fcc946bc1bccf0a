#include "engine/core/engine.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/main_queue.h"
#include "engine/image/image.h"
#include "engine/input/input_hooks.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"

namespace eng {

Engine& Engine::instance() {
  static Engine e;
  return e;
}

Engine::Engine() = default;

std::unique_ptr<Window> Engine::createWindow(const std::string& name) {
  if (windowFactory_) return windowFactory_(name);
  return std::make_unique<PlainWindow>(name, Size{960, 640});
}

void Engine::setDesignResolution(Size design, FitPolicy policy) {
  design_ = design;
  policy_ = policy;
}

Size Engine::frameSize() const { return window_ ? window_->frameSize() : design_; }

Vec2 Engine::viewToDesign(Vec2 view) const {
  const Size f = frameSize();
  if (f.width <= 0 || f.height <= 0) return view;
  return {view.x * design_.width / f.width, (f.height - view.y) * design_.height / f.height};
}

Vec2 Engine::designToView(Vec2 design) const {
  const Size f = frameSize();
  return {design.x * f.width / design_.width, f.height - design.y * f.height / design_.height};
}

namespace {

// A stage that was left frees its nodes and pictures, but glibc keeps freed
// heap pages it could hand back, and the pages each scene leaves differ, so
// a long run's resident memory would creep up scene by scene. Handing them
// back once per stage switch keeps it flat (about a millisecond).
void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

void Engine::step(float dt) {
  if (ended_ || !loopRunning_) return;
  time_ += dt;
  ++frames_;

  MainQueue::instance().runPending();
  scheduler_.step(dt);
  actions_.step(dt);

  bool stageLeft = false;
  if (outgoing_) {
    fadeElapsed_ += dt;
    if (fadeElapsed_ + 1e-6 >= fadeDuration_) {
      finishTransition();
      stageLeft = true;
    }
  }
  beginPendingSwitch();

  if (drawHook_) drawHook_();
  if (endRequested_) tearDown();
  ReleasePool::instance().drain();
  if (stageLeft) returnFreedMemory();
}

void Engine::runFirstStage(Stage* stage) {
  if (!stage) return;
  if (running_) {
    log("runFirstStage: a stage is already running; replacing it without a transition");
    replaceStage(stage, 0);
    return;
  }
  running_ = stage;
  stage->onEnter();
  stage->onEnterTransitionFinished();
}

void Engine::replaceStage(Stage* stage, float seconds, Color3 color) {
  if (!stage) return;
  pending_ = stage;
  pendingFade_ = true;
  fadeColor_ = color;
  fadeDuration_ = std::max(0.0f, seconds);
}

void Engine::beginPendingSwitch() {
  if (!pending_) return;
  if (outgoing_) finishTransition();  // a switch during a fade ends that fade first
  Retained<Stage> incoming = pending_;
  pending_.reset();
  pendingFade_ = false;
  outgoing_ = running_;
  running_ = incoming;
  fadeElapsed_ = 0;
  input_hooks::stageSwitchStarted();
  if (outgoing_) outgoing_->onExitTransitionStart();
  incoming->onEnter();
  if (!outgoing_ || fadeDuration_ <= 0) {
    if (outgoing_) finishTransition();
    else incoming->onEnterTransitionFinished();
  }
}

void Engine::finishTransition() {
  Retained<Stage> old = outgoing_;
  outgoing_.reset();
  if (old) {
    old->onExit();
    old->cleanup();
  }
  if (running_) running_->onEnterTransitionFinished();
}

std::uint8_t Engine::fadeOpacity() const {
  if (!outgoing_ || fadeDuration_ <= 0) return 0;
  const double t = std::clamp(fadeElapsed_ / fadeDuration_, 0.0, 1.0);
  const double k = t < 0.5 ? t * 2 : (1 - t) * 2;
  return static_cast<std::uint8_t>(k * 255 + 0.5);
}

bool Engine::fadeShowsOutgoing() const {
  return outgoing_ && fadeDuration_ > 0 && fadeElapsed_ < fadeDuration_ / 2;
}

void Engine::purgeImageCache() {
  // A scene about to be built: what the running one hides (popups closed,
  // kept until it is left) need not stay decoded beside the new pictures.
  releaseHiddenPictures(running_.get());
  ImageCache::instance().purge();
}

void Engine::tearDown() {
  endRequested_ = false;
  ended_ = true;
  pending_.reset();
  for (Retained<Stage>* s : {&outgoing_, &running_}) {
    if (Retained<Stage> stage = *s) {
      s->reset();
      stage->onExit();
      stage->cleanup();
    }
  }
  actions_.clear();
  for (auto& hook : shutdownHooks_) hook();
}

void Engine::reset() {
  tearDown();
  input_hooks::engineReset();
  ended_ = false;
  scheduler_.clear();
  MainQueue::instance().clear();
  ReleasePool::instance().drain();
  window_.reset();
  design_ = {960, 640};
  policy_ = FitPolicy::ExactFit;
  frameInterval_ = 1.0f / 60;
  showStats_ = false;
  loopRunning_ = true;
  time_ = 0;
  frames_ = 0;
  fadeDuration_ = 0;
  fadeElapsed_ = 0;
  drawHook_ = nullptr;
}

}  // namespace eng
