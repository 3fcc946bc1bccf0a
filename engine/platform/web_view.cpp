#include "engine/platform/web_view.h"

#include <algorithm>

#include "engine/base/object.h"
#include "engine/base/trace.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/platform/url_opener.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/canvas.h"

namespace eng {
namespace {
constexpr float kTextHeight = 14;  // design pixels per glyph height
constexpr float kMargin = 12;
constexpr float kLineStep = kTextHeight * 1.6f;
constexpr float kAdvance = kTextHeight * bitmap_font::kAdvance / bitmap_font::kGlyphHeight;
}  // namespace

namespace {

class BrowserPages final : public WebPageHost {
 public:
  // Without a browser engine the page itself goes to the desktop's browser
  // (only recorded when no launcher is installed, as in headless runs).
  void show(const std::string& address) override { UrlOpener::shared().open(address); }
  void close() override {}
};

std::unique_ptr<WebPageHost>& pageHost() {
  static std::unique_ptr<WebPageHost> host = std::make_unique<BrowserPages>();
  return host;
}

}  // namespace

void WebView::setPageHost(std::unique_ptr<WebPageHost> host) {
  pageHost() = host ? std::move(host) : std::make_unique<BrowserPages>();
}

WebView* WebView::create() { return makeObject<WebView>(); }

bool WebView::init() {
  setAnchor({0.5f, 0.5f});
  // A device's page view is a view of its own over the game's drawing,
  // whatever the node's place in the tree; the panel stands in for it there.
  setGlobalZOrder(kOverTheGame);
  // A device's page view takes the touches that land on it; so does the
  // panel, before any one-by-one listener of the game under it (the exit
  // popup's buttons among them).
  TouchOneByOneListener* touches = TouchOneByOneListener::create();
  touches->setSwallowTouches(true);
  touches->onBegan = [this](const Touch& t) { return visibleInTree() && worldBoundingBox().contains(t.location()); };
  InputRouter::instance().addForNode(touches, this);
  return true;
}

void WebView::loadUrl(const std::string& address) {
  url_ = address;
  loaded_.push_back(address);
  trace("webview: load %s", address.c_str());
  showing_ = true;
  pageHost()->show(address);
}

void WebView::setScalesPageToFit(bool on) {
  scalesToFit_ = on;
  trace("webview: scale to fit %s", on ? "on" : "off");
}

void WebView::setContentSize(Size s) {
  Node::setContentSize(s);
  trace("webview: size %.0f x %.0f", s.width, s.height);
}

void WebView::onExit() {
  trace("webview: removed (%s)", url_.c_str());
  if (showing_) {
    showing_ = false;
    pageHost()->close();
  }
  Node::onExit();
}

std::vector<std::string> WebView::panelLines() const {
  const Size s = contentSize();
  // The first line is the panel's title; the address follows.
  const int perLine = std::max(1, static_cast<int>((s.width - 2 * kMargin) / kAdvance));
  const int lines = std::max(0, static_cast<int>((s.height - 2 * kMargin) / kLineStep) - 1);
  std::vector<std::string> out;
  for (size_t at = 0; at < url_.size() && static_cast<int>(out.size()) < lines; at += static_cast<size_t>(perLine))
    out.push_back(url_.substr(at, static_cast<size_t>(perLine)));
  const size_t shown = out.size() * static_cast<size_t>(perLine);
  if (!out.empty() && shown < url_.size()) {
    std::string& last = out.back();
    last = last.substr(0, last.size() > 3 ? last.size() - 3 : 0) + "...";
  }
  return out;
}

void WebView::draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const {
  const Size s = contentSize();
  if (s.width <= 0 || s.height <= 0) return;
  auto alpha = [&](int a) { return static_cast<std::uint8_t>(a * opacity / 255); };
  canvas.fillRect({0, 0, s.width, s.height}, toWorld, Color4{90, 90, 100, alpha(255)});
  canvas.fillRect({2, 2, s.width - 4, s.height - 4}, toWorld, Color4{250, 250, 250, alpha(255)});
  float y = s.height - kMargin - kTextHeight;
  canvas.drawText(scalesToFit_ ? "WEB PAGE (SCALED TO FIT)" : "WEB PAGE", {kMargin, y}, kTextHeight, toWorld,
                  Color4{90, 90, 100, alpha(255)});
  for (const std::string& line : panelLines()) {
    y -= kLineStep;
    canvas.drawText(line.c_str(), {kMargin, y}, kTextHeight, toWorld, Color4{20, 40, 160, alpha(255)});
  }
}

}  // namespace eng
