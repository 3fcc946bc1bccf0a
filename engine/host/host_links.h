// Links and web pages on a device: the host activity opens them, through
// static methods of its class called over the host bridge, as the
// advertising requests are:
//   void openURL(String address)     an address outside the game (the store's
//                                    "market:" page, a promoted game's page)
//   void showWebPage(String address) a page shown over the game (the privacy
//                                    page), until
//   void closeWebPage()              takes it away again.
// A missing host method makes the call a no-op (traced by the bridge); the
// game goes on as if the link had been opened.
#pragma once

#include <string>

#include "engine/platform/url_opener.h"
#include "engine/platform/web_view.h"

namespace eng {

class HostUrlLauncher final : public UrlLauncher {
 public:
  explicit HostUrlLauncher(std::string hostClass) : hostClass_(std::move(hostClass)) {}
  // Any scheme the host may know ("market:", "https:"), printable ASCII only.
  bool accepts(const std::string& address) const override;
  bool launch(const std::string& address) override;
  const char* taker() const override { return "the host activity"; }

 private:
  std::string hostClass_;
};

class HostWebPages final : public WebPageHost {
 public:
  explicit HostWebPages(std::string hostClass) : hostClass_(std::move(hostClass)) {}
  void show(const std::string& address) override;
  void close() override;

 private:
  std::string hostClass_;
};

// Installs both for the host activity class `hostClass` (the device build
// does this once the host bridge is installed).
void installHostLinks(const std::string& hostClass);

}  // namespace eng
