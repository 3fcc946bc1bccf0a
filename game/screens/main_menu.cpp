#include "game/screens/main_menu.h"

#include "engine/scene/picture.h"

eng::Stage* MainMenu::createScene() {
  eng::Stage* scene = eng::Stage::create();
  scene->addChild(MainMenu::create());
  return scene;
}

MainMenu* MainMenu::create() { return eng::makeObject<MainMenu>(); }

bool MainMenu::init() {
  if (!Screen::init()) return false;
  eng::Picture* backdrop = eng::Picture::create("black.png");
  backdrop->setAnchor({0, 0});
  backdrop->setScale(960 / backdrop->contentSize().width, 640 / backdrop->contentSize().height);
  addChild(backdrop, 0, "background");
  return true;
}

void MainMenu::onEnter() {
  Screen::onEnter();
  playbackGroundMusic("bg.mp3");
  addSoundButton(480, 50, this);
}
