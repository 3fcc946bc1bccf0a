#include "game/promotion/nixie_policy.h"

nixiePolicy* nixiePolicy::createnixiePolicy(eng::ButtonMenu* menu, eng::Node* owner) { return create(menu, owner); }

nixiePolicy* nixiePolicy::create(eng::ButtonMenu* menu, eng::Node* owner) {
  return eng::makeObject<nixiePolicy>(menu, owner);
}

bool nixiePolicy::init(eng::ButtonMenu*, eng::Node* owner) {
  if (!Screen::init()) return false;
  owner_ = owner;
  return true;
}

void nixiePolicy::showpolicyBg() {}
