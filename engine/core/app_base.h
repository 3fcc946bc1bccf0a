// The base of the game's application object: the engine calls it when the
// drawing surface is made, when launching has finished, and when the
// application goes to the background and comes back.
//
// The most recently constructed instance is the current one; the runner
// (desktop or device) drives the current instance.
#pragma once

namespace eng {

struct SurfaceAttributes {
  int red = 8, green = 8, blue = 8, alpha = 8;
  int depth = 24, stencil = 8;
  int multisampling = 0;
};

class AppBase {
 public:
  AppBase();
  virtual ~AppBase();
  AppBase(const AppBase&) = delete;
  AppBase& operator=(const AppBase&) = delete;

  static AppBase* current();
  // How many application objects exist now (one, normally).
  static int liveCount();

  virtual SurfaceAttributes surfaceAttributes() { return {}; }
  // Launching has finished: build and run the first stage. False aborts.
  virtual bool onLaunched() = 0;
  virtual void onBackground() {}
  virtual void onForeground() {}
};

}  // namespace eng
