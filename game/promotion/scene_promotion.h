// How the selection screen and the four activities live with the promotion
// overlays. On entry a scene puts the interstitial loading overlay, the big
// banner and the exit menu over itself, then stays inert (promotion busy)
// until the big banner's close is seen in "BigBannerCross"; its more-apps
// button opens the more-apps screen and keeps it inert until "MoreAppClick"
// is seen true. The flags are re-read every 2 s by delayed actions on the
// scene, so a scene that is left while it waits leaves nothing behind.
//
// A scene derives from this beside loadAd and supplies its opening sequence.
#pragma once

namespace eng {
class Node;
}
class loadAd;

class ScenePromotion {
 public:
  virtual ~ScenePromotion() = default;

  // Waits for the big banner to close, then runs openingSequence().
  void loadBigBanner();
  // Waits for the more-apps screen to close, then makes the scene live.
  void moreappCheck();

  // True while the scene waits for an overlay; touch-began does nothing then.
  bool promotionBusy() const { return promotionBusy_; }
  void setPromotionBusy(bool busy) { promotionBusy_ = busy; }

 protected:
  // Entry, first part: the interstitial overlay (over `layer`, no menu), the
  // big banner at local z 31, then loadBigBanner(). A scene adds its own
  // entry nodes after this and then calls addExitMenu().
  void enterWithPromotion(eng::Node* layer, loadAd* ads);
  // Entry, last part: the exit menu at global z 10, local z 30.
  void addExitMenu();
  // The more-apps button was touched: busy, selection sound, "MoreAppClick"
  // false, moreappCheck(), and a new more-apps screen at local z 31.
  void openMoreApps();

  // What the scene does once the big banner has been closed.
  virtual void openingSequence() = 0;

 private:
  eng::Node* layer_ = nullptr;  // the scene layer; not owned
  loadAd* ads_ = nullptr;       // the same object seen as its sound service
  bool promotionBusy_ = false;
};
