/*
 * Forwards links and web pages to static methods of one host class. The bridge is looked up at
 * each call, so one installed later is used too.
 */
#include "engine/host/host_links.h"

#include <algorithm>
#include <memory>

#include "engine/host/host_bridge.h"

namespace eng {

// Refuses spaces, control characters and bytes from 0x7f up; where char is signed, those above
// 0x7f are negative and fail the first comparison.
bool HostUrlLauncher::accepts(const std::string& address) const {
  return !address.empty() &&
         std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// True only when the host method returned normally; a missing or throwing one gives false.
bool HostUrlLauncher::launch(const std::string& address) {
  return HostBridge::shared()
      .callStatic(hostClass_, "openURL", HostBridge::kTextArgumentSignature, address)
      .done();
}

void HostWebPages::show(const std::string& address) {
  HostBridge::shared().callStatic(hostClass_, "showWebPage", HostBridge::kTextArgumentSignature, address);
}

void HostWebPages::close() { HostBridge::shared().callStatic(hostClass_, "closeWebPage", HostBridge::kVoidSignature); }

void installHostLinks(const std::string& hostClass) {
  UrlOpener::shared().setLauncher(std::make_unique<HostUrlLauncher>(hostClass));
  WebView::setPageHost(std::make_unique<HostWebPages>(hostClass));
}

}  // namespace eng
