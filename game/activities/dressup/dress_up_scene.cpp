#include "game/activities/dressup/dress_up_scene.h"

eng::Stage* GamePlayScenceDressUp::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(GamePlayScenceDressUp::create());
  return scene;
}

GamePlayScenceDressUp* GamePlayScenceDressUp::create() { return eng::makeObject<GamePlayScenceDressUp>(); }

bool GamePlayScenceDressUp::init() { return Screen::init(); }
