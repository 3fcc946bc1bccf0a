/*
 * Resets the stored promotion values and then runs one chain of calls: init shows the loading
 * screen, showLoading prepares its timeline, and makeLoad queues the steps that end in the main
 * menu. The values are written before anything is shown.
 */
#include "game/screens/splash.h"

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scenefile/scene_file.h"
#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"
#include "game/screens/main_menu.h"

namespace act = eng::act;

eng::Stage* Splash::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(Splash::create());
  return scene;
}

Splash* Splash::create() { return eng::makeObject<Splash>(); }

bool Splash::init() {
  if (!Screen::init()) return false;
  eng::Engine::instance().purgeImageCache();

  // Whatever the last run left behind, each launch starts from these.
  eng::Settings& store = eng::Settings::instance();
  store.setString(keys::rulesMetaResponce, keys::kNone);
  store.setString(keys::rulesExitMetaResponce, keys::kNone);
  store.setString(keys::exitImagePath, keys::kNone);
  store.setString(keys::adImagePath, keys::kNone);
  store.setString(keys::newImagePath, keys::kNone);
  store.setBool(keys::laodingImages, true);
  store.setBool(keys::downloadAdImageComplete, false);
  store.setBool(keys::downloadExitImageComplete, false);
  store.setBool(keys::downloadThumbImageComplete, false);
  store.setBool(keys::status, false);

  showLoading();
  return true;
}

// The timeline has to be loaded and run on the loading node before makeLoad, whose steps play it.
void Splash::showLoading() {
  disableSceneTouch();
  loading_ = eng::SceneFile::loadNode("promotion/loadingSc.csb");
  loadingTimeline_ = eng::SceneFile::loadTimeline("promotion/loadingSc.csb");
  loading_->runAction(loadingTimeline_);
  addChild(loading_, 20);
  makeLoad();
}

void Splash::makeLoad() {
  // Runs from the moment the scene is shown.
  runAction(act::sequence({
      act::call([this] { loadingTimeline_->play("loadingAni", true); }),
      act::delay(3.0f),
      act::call([this] { loadingTimeline_->play("Empty", false); }),
      act::delay(0.5f),
      act::call([this] {
        // Reached 3 + 0.5 = 3.5 s after the sequence starts. The touch lock set in showLoading is
        // lifted here, and the input listeners are removed before the next scene is created.
        enableSceneTouch();
        eng::InputRouter::instance().removeAll();
        runScene(MainMenu::createScene());
      }),
  }));
}
