// Opening an address outside the game (a store page, a promoted game's
// page, the privacy page in a browser).
//
// Every address is logged ("open url: <address>") and recorded, then handed
// to the installed launcher, if it accepts it: the windowed desktop runner
// installs the desktop's opener (http and https only: the store's "market:"
// links are logged and recorded but never launched there), the device build
// the host activity's "openURL" (see engine/host/host_links.h). Headless runs
// and tests install none, so addresses are only recorded. An empty address
// does nothing. Every call is traced.
//
// A guard, when one is installed (the game's grown-up check), decides first:
// it gets the address and a function that opens it, and calls that function
// only if the address may go out; until then nothing is logged or recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// Hands an address to something outside the process.
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // Whether this launcher hands such an address over; by default http and
  // https ones (launchable()).
  virtual bool accepts(const std::string& address) const;
  // Only ever called with addresses it accepts. False when it could not be
  // handed over (logged by the caller).
  virtual bool launch(const std::string& address) = 0;
  // Who takes the addresses, for the log ("the desktop's opener").
  virtual const char* taker() const { return "the desktop's opener"; }
};

class UrlOpener {
 public:
  static UrlOpener& shared();

  void open(const std::string& address);

  // Decides whether an address goes out: calls `proceed` to open it (now or
  // later), or never. Null (the default): every address goes out at once.
  using Guard = std::function<void(const std::string& address, std::function<void()> proceed)>;
  void setGuard(Guard guard) { guard_ = std::move(guard); }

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
  void openNow(const std::string& address);

  std::vector<std::string> opened_;
  std::unique_ptr<UrlLauncher> launcher_;
  Guard guard_;
};

}  // namespace eng
