#include "game/activities/octopus/octopus_scene.h"

eng::Stage* GamePlaySceneOctupusStuck::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlaySceneOctupusStuck::create());
  return scene;
}

GamePlaySceneOctupusStuck* GamePlaySceneOctupusStuck::create() { return eng::makeObject<GamePlaySceneOctupusStuck>(); }

bool GamePlaySceneOctupusStuck::init() { return Screen::init(); }
