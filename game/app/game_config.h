// The two addresses the game is configured with: the promotion server and
// the privacy-policy page. The desktop runner may set either from its
// options (the launch configuration); otherwise the defaults apply.
#pragma once

#include <string>

#include "engine/config/launch_config.h"

namespace gameconfig {

inline constexpr const char* kDefaultPromotionBaseUrl = "https://promotion.coralcare.example";
inline constexpr const char* kDefaultPrivacyUrl = "https://coralcare.example/privacy-mobile.html";

// Scheme and host of the promotion server; the feed paths are appended.
inline std::string promotionBaseUrl() {
  const std::string& set = eng::launchConfig().promotionUrl;
  return set.empty() ? kDefaultPromotionBaseUrl : set;
}

inline std::string privacyUrl() {
  const std::string& set = eng::launchConfig().privacyUrl;
  return set.empty() ? kDefaultPrivacyUrl : set;
}

}  // namespace gameconfig
