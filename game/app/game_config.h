// The two addresses the game is configured with. The desktop runner sets
// them from its options; a device build keeps the defaults.
#pragma once

#include <string>

struct GameConfig {
  // Scheme and host of the promotion server; the feed paths are appended.
  std::string promotionBaseUrl = "http://promotion.coralcare.example";
  // The privacy-policy page shown in the web view.
  std::string privacyUrl = "https://coralcare.example/privacy.html";

  static GameConfig& instance() {
    static GameConfig config;
    return config;
  }
};
