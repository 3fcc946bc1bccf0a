#include "game/activities/freeze/freeze_scene.h"

eng::Stage* GamePlaySceneFreeze::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlaySceneFreeze::create());
  return scene;
}

GamePlaySceneFreeze* GamePlaySceneFreeze::create() { return eng::makeObject<GamePlaySceneFreeze>(); }

bool GamePlaySceneFreeze::init() { return Screen::init(); }
