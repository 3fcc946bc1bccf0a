/*
 * Takes an address past an optional guard, then records it and offers it to the launcher.
 * openNow() records before it looks at the launcher, so an address that is not accepted or fails
 * to launch is still in the record.
 */
#include "engine/platform/url_opener.h"

#include <algorithm>
#include <cctype>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace eng {

UrlOpener& UrlOpener::shared() {
  static UrlOpener opener;
  return opener;
}

bool UrlOpener::launchable(const std::string& address) {
  auto startsWith = [&](const char* scheme) {
    const std::string s(scheme);
    if (address.size() <= s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != s[i]) return false;
    return true;
  };
  if (!startsWith("http://") && !startsWith("https://")) return false;
  // Shuts out spaces, control characters and DEL. Bytes from 0x80 up fail whether char is signed
  // or not.
  return std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool UrlLauncher::accepts(const std::string& address) const { return UrlOpener::launchable(address); }

void UrlOpener::open(const std::string& address) {
  if (address.empty()) {
    trace("url: open (empty address): nothing to do");
    return;
  }
  if (guard_) {
    // Captures a copy of the address, since the guard may proceed after open() has returned.
    guard_(address, [address] { shared().openNow(address); });
    return;
  }
  openNow(address);
}

void UrlOpener::openNow(const std::string& address) {
  log("open url: %s", address.c_str());
  opened_.push_back(address);
  if (!launcher_) {
    trace("url: open %s (recorded)", address.c_str());
    return;
  }
  if (!launcher_->accepts(address)) {
    trace("url: open %s (not launched: not an address this launcher takes)", address.c_str());
    return;
  }
  const bool ok = launcher_->launch(address);
  trace("url: open %s (%s)", address.c_str(), ok ? "launched" : "launch failed");
  if (!ok) log("open url: %s could not be started for %s", launcher_->taker(), address.c_str());
}

}  // namespace eng
