#include "game/completion/level_up.h"

#include "game/activities/dressup/dress_up_scene.h"
#include "game/activities/freeze/freeze_scene.h"
#include "game/activities/octopus/octopus_scene.h"
#include "game/activities/ship/ship_scene.h"

LevelUp* LevelUp::createLevelUp(eng::ButtonMenu* menu, eng::Node* layer, int activity) {
  return create(menu, layer, activity);
}

LevelUp* LevelUp::create(eng::ButtonMenu* menu, eng::Node* layer, int activity) {
  return eng::makeObject<LevelUp>(menu, layer, activity);
}

bool LevelUp::init(eng::ButtonMenu*, eng::Node* layer, int activity) {
  if (!Screen::init()) return false;
  layer_ = layer;
  activity_ = activity;
  return true;
}

void LevelUp::showLevel() {}
void LevelUp::removenextbutton() {}

void LevelUp::runSceneNumber(int n) {
  switch (n) {
    case 1: runScene(GamePlaySceneFreeze::createScene()); break;
    case 2: runScene(GamePlaySceneOctupusStuck::createScene()); break;
    case 3: runScene(GamePlaySceneLevel3::createScene()); break;
    case 4: runScene(GamePlayScenceDressUp::createScene()); break;
    default: break;
  }
}
