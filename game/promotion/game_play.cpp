#include "game/promotion/game_play.h"

GamePlay* GamePlay::scene(int, int) { return eng::makeObject<GamePlay>(); }

bool GamePlay::init() {
  if (!Screen::init()) return false;
  createAllListener();
  initGame();
  return true;
}

void GamePlay::createAllListener() {}
void GamePlay::initGame() {}
