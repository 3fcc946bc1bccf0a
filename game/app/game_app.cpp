#include "game/app/game_app.h"

#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/render/frame_renderer.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/promotion/parental_gate.h"
#include "game/promotion/promotion.h"
#include "game/screens/splash.h"

const eng::Size designResolutionSize{960, 640};

eng::SurfaceAttributes GameApp::surfaceAttributes() {
  return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8, .multisampling = 0};
}

bool GameApp::onLaunched() {
  eng::Engine& director = eng::Engine::instance();
  if (!director.window()) director.setWindow(director.createWindow("thisGame"));
  director.setShowStats(false);
  director.setFrameInterval(1.0f / 30);
  director.setDesignResolution(designResolutionSize, eng::FitPolicy::ExactFit);

  eng::ContentPaths& paths = eng::ContentPaths::instance();
  for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) paths.addSearchPath(dir);
  // A snapshot whose writing a kill cut off leaves its temporary file.
  eng::removeCaptureLeftovers(paths.writableDir());

  // The splash writes its own launch values while it is built, before the
  // download flags below are reset and before the feeds are requested.
  eng::Stage* scene = Splash::createScene();

  eng::Settings& store = eng::Settings::instance();
  store.setBool(keys::downloadBigBanner, false);
  store.setBool(keys::downloadmoreapps, false);
  store.setBool(keys::dDone, false);
  store.setBool(keys::exitVisible, false);

  Promotion::instance()->callforMoreApps();
  Promotion::instance()->callForLinks();
  ParentalGate::install();

  director.runFirstStage(scene);
  return true;
}

void GameApp::onBackground() { eng::Engine::instance().stopLoop(); }

void GameApp::onForeground() { eng::Engine::instance().startLoop(); }
