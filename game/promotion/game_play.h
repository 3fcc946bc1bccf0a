// The more-apps screen: up to eleven tiles with the maker's other games on
// two pages, a next and a back button and a close button. While it is open
// the host's banner advertisement is hidden.
//
// Its close button writes "MoreAppClick" true, which the waiting screen sees
// at its next 2 s check; the touch gate opens 0.5 s later. Touching a tile
// opens that game's link when this launch's more-apps pictures are on disk;
// otherwise the tiles keep the scene file's pictures and open nothing.
//
// Which tiles and buttons show on which page is up to the animations
// ("showScreen", "nextScreen", "Empty"); the hit tests look only at
// visibility and boxes. The layer stays in its scene, hidden, after it was
// closed, and its multi-touch listener keeps running (never claiming a
// touch, so the screen underneath gets it too).
#pragma once

#include <array>

#include "engine/base/geometry.h"
#include "engine/scene/stage.h"
#include "game/promotion/promotion.h"

namespace eng {
class Picture;
class Timeline;
class Touch;
}  // namespace eng

class GamePlay : public eng::Screen {
 public:
  // One tile per picture of the more-apps feed.
  static constexpr int kTiles = Promotion::kMoreAppsPictures;

  // The two numbers have no effect; every caller passes 1 and 2.
  static GamePlay* scene(int a, int b);
  bool init() override;
  void createAllListener();
  void initGame();

  // Entry finished: the screen does nothing, not even for its children.
  void onEnterTransitionFinished() override {}

  eng::Picture* tile(int i) const { return tiles_[static_cast<std::size_t>(i)]; }
  eng::Timeline* timeline() const { return timeline_; }

 private:
  void touchBegan(const eng::Touch& touch);
  void closeScreen();
  void openTile(int i);

  std::array<eng::Picture*, kTiles> tiles_{};  // "exitAd_0" .. "exitAd_10"; not owned
  eng::Node* closeButton_ = nullptr;            // "crossbtn"; not owned
  eng::Node* nextButton_ = nullptr;             // "nextbtn"; not owned
  eng::Node* backButton_ = nullptr;             // "backbtn"; not owned
  bool picturesDownloaded_ = false;             // "downloadmoreapps" when built
  eng::Node* root_ = nullptr;                   // the scene file's root; not owned
  eng::Timeline* timeline_ = nullptr;           // runs on root_; not owned
};
