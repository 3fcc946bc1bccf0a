/*
 * Puts a JNI bridge in the shared slot, then installs links for Root's host class.
 */
#include "android/device_host.h"

#include <memory>

#include "engine/host/host_links.h"
#include "engine/host/jni/jni_host_bridge.h"
#include "game/ads/root.h"

void installDeviceHost(JavaVM* vm) {
  eng::HostBridge::replaceShared(std::make_unique<eng::JniHostBridge>(vm));
  eng::installHostLinks(Root::kHostClass);
}
