// The application object: the engine calls it when launching has finished
// and when the application goes to the background and comes back.
#pragma once

#include "engine/base/geometry.h"
#include "engine/core/app_base.h"

// The design space every screen is laid out in.
extern const eng::Size designResolutionSize;

class GameApp : public eng::AppBase {
 public:
  GameApp() = default;
  ~GameApp() override = default;

  eng::SurfaceAttributes surfaceAttributes() override;
  bool onLaunched() override;
  // Only the frame loop stops and starts: music, effects and the scene go on
  // as they were.
  void onBackground() override;
  void onForeground() override;
};
