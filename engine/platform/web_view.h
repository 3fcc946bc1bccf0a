// A web page shown inside the game (the privacy page).
//
// On desktop there is no browser engine: the node draws a panel of its
// content size that shows the address it was asked to load, records every
// address it loaded, and hands each one to UrlOpener, so that a person at
// the desktop reads the page in the browser. The page view is placed by its
// centre (anchor 0.5, 0.5) and drawn over every other node. Loading,
// resizing, the scale-to-fit switch and removal from the running stage are
// traced.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class WebView : public Node {
 public:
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
};

}  // namespace eng
