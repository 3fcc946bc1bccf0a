/*
 * Keeps a count and a plain pointer to the newest application object; destroying an older one
 * leaves that pointer alone.
 */
#include "engine/core/app_base.h"

namespace eng {
namespace {
AppBase* currentApp = nullptr;
int live = 0;
}  // namespace

AppBase::AppBase() {
  currentApp = this;
  ++live;
}

AppBase::~AppBase() {
  --live;
  if (currentApp == this) currentApp = nullptr;
}

AppBase* AppBase::current() { return currentApp; }
int AppBase::liveCount() { return live; }

}  // namespace eng
