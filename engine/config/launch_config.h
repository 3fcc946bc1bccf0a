// What the runner was told at start that the game reads later: the two
// addresses the game leaves to its runner (promotion server, privacy page)
// and whether the run is headless. The desktop runner fills it from its
// command line before the game launches; empty addresses mean the game's
// own defaults.
#pragma once

#include <string>

namespace eng {

struct LaunchConfig {
  std::string promotionUrl;  // base address of the promotion server
  std::string privacyUrl;    // the privacy-policy page
  bool headless = false;
  // The runner's --parental-gate: a grown-up check before every link out
  // of the game, whatever the store says.
  bool parentalGate = false;
};

inline LaunchConfig& launchConfig() {
  static LaunchConfig config;
  return config;
}

}  // namespace eng
