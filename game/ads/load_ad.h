// The interstitial loading overlay: on every entry of the selection screen
// and of each activity, a loading picture with a filling bar covers the
// scene for about two seconds while the host is asked to load and then show
// a full-screen advertisement.
#pragma once

#include "engine/base/geometry.h"
#include "game/app/music.h"

namespace eng {
class Node;
class Picture;
class ProgressBar;
}  // namespace eng

class loadAd : public Music {
 public:
  // Remembers the layer and the menu (may be null), then shows the overlay.
  void loadInterAd(eng::Node* owner, eng::ButtonMenu* menu);
  void showImage();

 private:
  void removeOverlay();

  eng::Node* owner_ = nullptr;
  eng::ButtonMenu* menu_ = nullptr;
  eng::Picture* background_ = nullptr;
  eng::Picture* strip_ = nullptr;
  eng::Vec2 centre_{0, 0};
  eng::ProgressBar* bar_ = nullptr;
};
