#include "game/ads/root.h"

#include "engine/host/host_bridge.h"

Root* Root::RootObject = nullptr;

Root* Root::getInstance() {
  if (!RootObject) RootObject = new Root();
  return RootObject;
}

Root::Root() : uniqueId_("1234567890") {
  // Kept for good when the host has no such method.
  const eng::HostCallResult id =
      eng::HostBridge::shared().callStatic(kHostClass, "getUniqueID", eng::HostBridge::kTextSignature);
  if (id.done()) uniqueId_ = id.text;
}

void Root::loadAds(std::int32_t slot) { request("loadAd", slot); }
void Root::showAds(std::int32_t slot) { request("showAd", slot); }
void Root::hideAds(std::int32_t slot) { request("hideAd", slot); }

// A missing host, class or method makes the request a no-op; the game goes
// on as if the advertisement had been asked for.
void Root::request(const char* method, std::int32_t slot) {
  eng::HostBridge::shared().callStatic(kHostClass, method, eng::HostBridge::kIntSignature, slot);
}
