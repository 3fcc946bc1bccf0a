#include "engine/core/app_base.h"

namespace eng {
namespace {
AppBase* currentApp = nullptr;
}

AppBase::AppBase() { currentApp = this; }

AppBase::~AppBase() {
  if (currentApp == this) currentApp = nullptr;
}

AppBase* AppBase::current() { return currentApp; }

}  // namespace eng
