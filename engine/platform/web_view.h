// A web page shown inside the game (the privacy page).
//
// Where the page goes is the page host's business. On a device the host
// activity shows it in a page view of its own over the game ("showWebPage")
// and takes it away when the node leaves the stage ("closeWebPage"; see
// engine/host/host_links.h). On desktop there is no browser engine: the
// default host hands the address to UrlOpener, so that a person at the
// desktop reads the page in the browser (the windowed runner's launcher;
// headless it is only recorded).
//
// Either way the node draws a panel of its content size that shows the
// address it was asked to load, and records every address it loaded. The
// page view is placed by its centre (anchor 0.5, 0.5) and drawn over every
// other node, and it takes the touches that land on it, as a device's page
// view does (one-by-one listeners under it do not hear them). Loading, resizing, the scale-to-fit switch and removal from
// the running stage are traced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

// Where the pages of web views go.
class WebPageHost {
 public:
  virtual ~WebPageHost() = default;
  virtual void show(const std::string& address) = 0;
  // The view that showed the last page has left the stage.
  virtual void close() = 0;
};

class WebView : public Node {
 public:
  // Installs the device's page host; null restores the desktop's (the
  // address goes to UrlOpener, closing does nothing).
  static void setPageHost(std::unique_ptr<WebPageHost> host);

  // The global z-order a page view draws at: over everything the game draws,
  // as a device's page view lies over the game's own view.
  static constexpr float kOverTheGame = 1000;

  static WebView* create();
  bool init() override;

  // Starts loading the page; the view does not wait for it.
  void loadUrl(const std::string& address);
  // The address last loaded; empty before the first load.
  const std::string& url() const { return url_; }
  // Every address loaded, in order.
  const std::vector<std::string>& loaded() const { return loaded_; }

  void setScalesPageToFit(bool on);
  bool scalesPageToFit() const { return scalesToFit_; }

  void setContentSize(Size s) override;
  void onExit() override;
  void draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const override;

  // The address split into the lines the panel shows (wrapped to its width,
  // as many as fit its height; the last one cut with "..." when the address
  // is longer).
  std::vector<std::string> panelLines() const;

 private:
  std::string url_;
  std::vector<std::string> loaded_;
  bool scalesToFit_ = false;
  bool showing_ = false;  // the page host shows this view's page
};

}  // namespace eng
