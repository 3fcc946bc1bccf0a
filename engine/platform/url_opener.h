// Opening an address outside the game (a store page, a promoted game's
// page, the privacy page in a browser).
//
// On desktop every address is logged ("open url: <address>") and recorded;
// only when the windowed runner installs a launcher does an http or https
// address go to the desktop's opener. Any other scheme (the store's
// "market:" links among them) is logged and recorded but never launched; an
// empty address does nothing. Every call is traced.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

// Hands an address to something outside the process.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Only ever called with http and https addresses. False when it could
  // not be handed over (logged by the caller).
  virtual bool launch(const std::string& address) = 0;
};

class UrlOpener {
 public:
  static UrlOpener& shared();

  void open(const std::string& address);

  // Every non-empty address given to open(), in order.
  const std::vector<std::string>& opened() const { return opened_; }
  void clearRecord() { opened_.clear(); }

  // The runner's choice; null (the default): nothing is launched.
  void setLauncher(std::unique_ptr<UrlLauncher> launcher) { launcher_ = std::move(launcher); }
  bool launching() const { return launcher_ != nullptr; }

  // True for "http://..." and "https://..." (scheme in any case) with
  // nothing but printable ASCII in them.
  static bool launchable(const std::string& address);

 private:
  std::vector<std::string> opened_;
  std::unique_ptr<UrlLauncher> launcher_;
};

}  // namespace eng
