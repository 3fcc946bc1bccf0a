#include "game/promotion/exit_menu.h"

#include "engine/storage/settings.h"
#include "game/app/stored_keys.h"

exitMenu* exitMenu::createExitMenu(eng::ButtonMenu* menu, eng::Node* owner) { return create(menu, owner); }

exitMenu* exitMenu::create(eng::ButtonMenu* menu, eng::Node* owner) { return eng::makeObject<exitMenu>(menu, owner); }

bool exitMenu::init(eng::ButtonMenu* menu, eng::Node* owner) {
  if (!Screen::init()) return false;
  menu_ = menu;
  owner_ = owner;
  eng::Settings::instance().setBool(keys::touchState, true);
  loadDefault();
  return true;
}

void exitMenu::loadDefault() {}
