// The title screen: an underwater scene that comes alive in a fixed
// choreography (title, fishes, the mermaid who swims, talks and breathes, an
// octopus, a seahorse, moving water). The mermaid's pupil and a particle
// trail follow the finger. Play leads to the activity selection; more games
// and privacy open their overlays and the menu comes back once their stored
// flag says they are closed; rate us opens a small dialog whose yes opens
// the game's store page. On first run a cookie notice waits for its OK.
#pragma once

#include <string>

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class Emitter;
class Picture;
class Timeline;
}  // namespace eng
class exitMenu;

class MainMenu : public eng::Screen, public Music {
 public:
  static eng::Stage* createScene();
  static MainMenu* create();
  bool init() override;
  void onEnter() override;
  void onEnterTransitionFinished() override;

  // Wait for the privacy popup / the more-apps screen to close, re-reading
  // their stored flag every 2 s, then make the menu live again.
  void privacyload();
  void morefunload();

  bool busy() const { return busy_; }
  bool rateYesReady() const { return rateYesReady_; }
  bool rateNoReady() const { return rateNoReady_; }

  // The game's own store page, opened by the rate dialog's yes.
  static constexpr const char* kStoreLink = "market://details?id=";
  static constexpr const char* kPackage = "com.mossberry.coralcarekids";

 private:
  void loadScene();
  void startChoreography();
  void waitForPopup(const char* key);
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  // Plays an animation on the dialog, holds every touch for 0.5 s.
  void rateDialogPlays(const char* animation);

  // "MainScene.csb": its root, the main timeline and the children with the
  // timelines that run on them.
  eng::Node* scene_ = nullptr;
  eng::Timeline* mainTimeline_ = nullptr;
  eng::Node* policy_ = nullptr;
  eng::Node* play_ = nullptr;
  eng::Timeline* playTimeline_ = nullptr;
  eng::Node* moreGame_ = nullptr;
  eng::Timeline* moreGameTimeline_ = nullptr;
  eng::Node* fishes_ = nullptr;
  eng::Timeline* fishesTimeline_ = nullptr;
  eng::Node* mermaid_ = nullptr;
  eng::Timeline* mermaidTimeline_ = nullptr;
  eng::Node* title_ = nullptr;
  eng::Timeline* titleTimeline_ = nullptr;
  eng::Node* rateUs_ = nullptr;
  eng::Node* fishMain_ = nullptr;
  eng::Timeline* fishMainTimeline_ = nullptr;
  eng::Node* octupus_ = nullptr;
  eng::Timeline* octupusTimeline_ = nullptr;
  eng::Node* waterAni_ = nullptr;
  eng::Timeline* waterTimeline_ = nullptr;
  eng::Node* seaHorse_ = nullptr;
  eng::Timeline* seaHorseTimeline_ = nullptr;
  eng::Node* pupil_ = nullptr;
  eng::Vec2 pupilRest_;

  // "rateusland.csb" and its buttons.
  eng::Node* rateDialog_ = nullptr;
  eng::Timeline* rateTimeline_ = nullptr;
  eng::Node* rateYes_ = nullptr;
  eng::Node* rateNo_ = nullptr;

  exitMenu* exitMenu_ = nullptr;
  eng::Picture* cookieNotice_ = nullptr;
  eng::Picture* cookieOk_ = nullptr;
  eng::Emitter* trail_ = nullptr;
  eng::Emitter* playHeart_ = nullptr;  // added on entry, never started

  bool busy_ = false;
  bool titleReady_ = false;
  bool cookieReady_ = false;
  bool playReady_ = true;
  bool moreGamesReady_ = true;
  bool policyReady_ = true;
  bool rateYesReady_ = false;
  bool rateNoReady_ = false;
};
