// The activity selection: four activity buttons, a more-apps button, a
// title, a mermaid who talks and breathes, a breathing octopus and drifting
// clouds; home leads back to the main menu. Each entry puts the interstitial
// overlay, the big banner and the exit menu over the screen, which comes
// alive only once the big banner is closed. All four activities are open.
#pragma once

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"

namespace eng {
class Emitter;
class Picture;
class Timeline;
}  // namespace eng

class GamePlaySceneSelection : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  static eng::Stage* createScene();
  static GamePlaySceneSelection* create();
  bool init() override;
  void onEnter() override;
  void onEnterTransitionFinished() override;

 protected:
  void openingSequence() override;

 private:
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);

  // "Selection.csb": its root, its own timeline and the children with the
  // timelines that run on them.
  eng::Node* scene_ = nullptr;
  eng::Timeline* mainTimeline_ = nullptr;
  eng::Node* bg_ = nullptr;
  eng::Timeline* cloudsTimeline_ = nullptr;
  eng::Node* moreApps_ = nullptr;
  eng::Node* buttons_[4] = {};  // "btn1" ... "btn4"
  eng::Node* title_ = nullptr;
  eng::Timeline* titleTimeline_ = nullptr;
  eng::Node* mermaid_ = nullptr;
  eng::Timeline* mermaidTimeline_ = nullptr;
  eng::Node* octupus_ = nullptr;
  eng::Timeline* octupusTimeline_ = nullptr;

  eng::Picture* home_ = nullptr;
  eng::Emitter* trail_ = nullptr;
  eng::Emitter* explosion_ = nullptr;  // made and never started here
};
