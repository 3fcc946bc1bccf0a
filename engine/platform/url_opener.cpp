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
  return std::all_of(address.begin(), address.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

void UrlOpener::open(const std::string& address) {
  if (address.empty()) {
    trace("url: open (empty address): nothing to do");
    return;
  }
  log("open url: %s", address.c_str());
  opened_.push_back(address);
  if (!launcher_) {
    trace("url: open %s (recorded)", address.c_str());
    return;
  }
  if (!launchable(address)) {
    trace("url: open %s (not launched: not an http or https address)", address.c_str());
    return;
  }
  const bool ok = launcher_->launch(address);
  trace("url: open %s (%s)", address.c_str(), ok ? "launched" : "launch failed");
  if (!ok) log("open url: the desktop's opener could not be started for %s", address.c_str());
}

}  // namespace eng
