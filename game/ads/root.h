// The advertising bridge: asks the host activity to load, show or hide the
// advertisement of a numbered slot (1 the banner, 2 the interstitial)
// through static calls into its class. Without a host every request does
// nothing. One instance per process, never destroyed.
#pragma once

#include <cstdint>
#include <string>

class Root {
 public:
  static Root* getInstance();

  void loadAds(std::int32_t slot);
  void showAds(std::int32_t slot);
  void hideAds(std::int32_t slot);

  // The host's device identifier; "1234567890" when the host gives none.
  const std::string& uniqueId() const { return uniqueId_; }

  // The host activity class the static methods live on.
  static constexpr const char* kHostClass = "com/mossberry/coralcarekids/GameActivity";

  static Root* RootObject;

 private:
  Root();
  void request(const char* method, std::int32_t slot);

  std::string uniqueId_;
};
