// The big banner: a full-screen picture of one promoted game with a close
// button, put over the selection screen and every activity on each entry.
// While it is up the host's banner advertisement is hidden.
//
// Building it writes "BigBannerCross" false; its close button writes it
// true, which the waiting scene sees at its next 2 s check. Touching the
// picture opens the promoted game's link when this launch's big-banner
// pictures are on disk and the exit popup is not showing. Offline the
// banner shows its scene file's own picture and opening does nothing.
//
// It hears every touch through a multi-touch listener (never claimed, so
// the scene underneath gets the same touch) and plays the selection sound
// for each one that begins, also after it was closed: the layer stays in
// the scene, hidden, until the scene is left.
#pragma once

#include "engine/base/geometry.h"
#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class Picture;
class Timeline;
class Touch;
}  // namespace eng

class BigBannerPromotion : public eng::Screen, public Music {
 public:
  // The two numbers have no effect; every caller passes 1 and 2.
  static BigBannerPromotion* scene(int a, int b);
  bool init() override;
  void createAllListener();
  void initGame();

  // Entry finished: the banner does nothing, not even for its children.
  void onEnterTransitionFinished() override {}

  eng::Picture* picture() const { return picture_; }
  eng::Node* closeButton() const { return closeButton_; }
  eng::Timeline* timeline() const { return timeline_; }

 private:
  void touchBegan(const eng::Touch& touch);
  void closeBanner();
  void openPromotedGame();

  eng::Picture* picture_ = nullptr;      // "white"; not owned
  eng::Node* closeButton_ = nullptr;     // "cross"; not owned
  bool pictureDownloaded_ = false;       // "downloadBigBanner" when built
  eng::Node* root_ = nullptr;            // the scene file's root; not owned
  eng::Timeline* timeline_ = nullptr;    // runs on root_; not owned
};
