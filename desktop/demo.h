// The runner's demo until the game starts through its own entry: a stage
// made from engine parts that answers the mouse and the back key, so the
// window, the headless runs, scripts, traces and screenshots can all be
// tried now.
//
// What it does: a fish swims to and fro; tapping "fish" makes it jump and
// logs "demo: fish tapped"; "star" can be dragged and logs "demo: star
// dropped at (X, Y)"; the back key adds a "DemoPanel" layer and logs
// "demo: back key"; the back key with the panel up fades to a fresh demo
// stage. With --promotion-url it fetches "/mobileGameAd.xml" from there
// and logs "demo: feed answered after S s of game time (status N)".
#pragma once

#include "engine/scene/stage.h"

namespace desktop {

class DemoScreen : public eng::Screen {
 public:
  static DemoScreen* create();
  bool init() override;
  void onEnter() override;
  void onExit() override;

 private:
  void onBack();
  eng::Node* fish_ = nullptr;
  eng::Node* star_ = nullptr;
  eng::Node* panel_ = nullptr;
  bool dragging_ = false;
  bool asked_ = false;
};

class DemoPanel : public eng::Screen {
 public:
  static DemoPanel* create();
  bool init() override;
};

// A stage with one DemoScreen.
eng::Stage* makeDemoStage();

}  // namespace desktop
