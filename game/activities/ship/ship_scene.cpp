/*
 * Creates the activity's screen, on its own or as the child of a new stage.
 */
#include "game/activities/ship/ship_scene.h"

eng::Stage* GamePlaySceneLevel3::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlaySceneLevel3::create());
  return scene;
}

GamePlaySceneLevel3* GamePlaySceneLevel3::create() { return eng::makeObject<GamePlaySceneLevel3>(); }

// Builds none of the activity's nodes; success is the base class's alone.
bool GamePlaySceneLevel3::init() { return Screen::init(); }
