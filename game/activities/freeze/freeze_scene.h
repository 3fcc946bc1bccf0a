// Activity 1: the frozen fish rescue.
//
// One layer built from "Level1.csb". The child heats water, pours it into a
// jug, thaws five ice blocks (four small fish and a house), bins six pieces
// of litter, scrubs the dust away, glues and rebuilds the house, bandages
// the main fish's rash, gives it an injection, picks a colour and paints the
// house, picks a decoration, and gets the level-up menu for level 1. The
// main fish breathes in the middle and its eye follows the finger.
//
// The class reads in three files: freeze_scene.cpp builds the scene and
// enters it, freeze_script.cpp holds the steps' success sequences (each step
// arms the next), freeze_touch.cpp the touch handlers that start them.
#pragma once

#include <array>
#include <functional>

#include "engine/base/geometry.h"
#include "engine/scene/stage.h"
#include "game/activities/common/effects.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"

namespace eng {
struct Acceleration;
class Emitter;
class Picture;
class PhysicsWorld;
class Timeline;
class Touch;
}  // namespace eng
class exitMenu;

class GamePlaySceneFreeze : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  // A stage with a physics world, holding the layer as its only child.
  static eng::Stage* createScene();
  static GamePlaySceneFreeze* create(eng::PhysicsWorld* world);
  ~GamePlaySceneFreeze() override;
  bool init(eng::PhysicsWorld* world);
  // Keeps the world and frames the visible area with an edge box.
  void setPhyWorld(eng::PhysicsWorld* world);

  void onEnter() override;
  void onEnterTransitionFinished() override;

  bool onTouchBegan(const eng::Touch& touch);
  // Home and next: the actions of the nodes the steps run their sequences on.
  void stopStepSequences();
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  void onTouchCancelled(const eng::Touch& touch);
  void onAcceleration(const eng::Acceleration& reading);

 protected:
  // Once the big banner is closed: after 6 s the rescue sound and step 0.
  void openingSequence() override;

 private:
  // --- building (freeze_scene.cpp) ------------------------------------------
  void findNodes();
  void addButtons();

  // --- the script (freeze_script.cpp): each step's success sequence ---------
  void step0();
  void step1();
  void step2();
  void step3();
  void step4();
  void pourJug(int block);  // steps 5 to 9
  void step10();
  void litterBinned(int index);  // step 11, once per drop
  void step12();
  void brushDone();  // step 13
  void step14();
  void step15();
  void step16();
  void step17();
  void step18();
  void bandageDone();  // step 19
  void step20();
  void step21();
  void step22();
  void chooseColour(int swatch);  // step 23
  void step24();
  void paintDone();  // step 25
  void step26();
  void chooseHome(int choice);  // step 27
  void step28();
  void completion();
  // Shows page 1 (swatches or choices 1 to 3) or page 2 (4 to 6) of a panel.
  void showPage(std::array<eng::Node*, 6>& nodes, std::array<bool, 6>& enabled, std::array<bool, 2>& pageEnabled,
                int page);

  // --- touches (freeze_touch.cpp) -------------------------------------------
  // The armed nodes of touch-began, in order; false when a picked-up litter
  // item ends the handler.
  bool touchArmed(eng::Vec2 p, eng::Vec2 gl);
  void dragTools(eng::Vec2 p);
  void releaseTools();
  // One move of a rub tool over its target: the bar, the particles, the
  // looping sound, one step of fading; true when the rub is complete.
  bool rub(eng::Emitter* particles, const char* sound, const std::function<void()>& fade);
  void stopRubSound();

  eng::PhysicsWorld* world_ = nullptr;
  exitMenu* exitMenu_ = nullptr;
  eng::Picture* homeButton_ = nullptr;
  eng::Picture* nextButton_ = nullptr;
  activity::HandHint hand_;
  eng::Node* root_ = nullptr;
  eng::Node* moreGame_ = nullptr;
  eng::Node* mainFish_ = nullptr;
  activity::RubBar bar_;
  eng::Timeline* mainTimeline_ = nullptr;
  eng::Timeline* mainFishTimeline_ = nullptr;
  eng::Node* tray_ = nullptr;
  std::array<eng::Node*, 8> trayButton_{};
  std::array<eng::Node*, 8> trayItem_{};
  std::array<eng::Node*, 5> ice_{};
  std::array<eng::Node*, 4> frozenFish_{};
  eng::Node* house_ = nullptr;
  eng::Node* panel_ = nullptr;
  eng::Node* switchOn_ = nullptr;
  eng::Node* switchOff_ = nullptr;
  eng::Node* bowl_ = nullptr;
  eng::Node* jug_ = nullptr;
  eng::Node* tick_ = nullptr;
  eng::Node* brush_ = nullptr;
  eng::Node* houseWorks_ = nullptr;
  std::array<eng::Node*, 2> housePart_{};
  std::array<eng::Node*, 2> nailSpot_{};
  eng::Node* glue_ = nullptr;
  eng::Node* rash_ = nullptr;
  eng::Node* syringe_ = nullptr;
  eng::Node* bandage_ = nullptr;
  eng::Node* bandageOverlay_ = nullptr;
  std::array<eng::Node*, 6> swatch_{};
  eng::Node* colourPanel_ = nullptr;
  std::array<eng::Node*, 2> colourPage_{};
  std::array<eng::Node*, 6> homeChoice_{};
  eng::Node* homePanel_ = nullptr;
  std::array<eng::Node*, 2> homePage_{};
  std::array<bool, 2> colourPageEnabled_{};
  std::array<bool, 6> swatchEnabled_{};
  std::array<bool, 6> homeChoiceEnabled_{};
  std::array<bool, 2> homePageEnabled_{};
  eng::Picture* droppedLitter_ = nullptr;
  eng::Picture* paintbrush_ = nullptr;
  eng::Node* housePaint_ = nullptr;
  eng::Picture* chosenHome_ = nullptr;
  eng::Node* backFishes_ = nullptr;
  eng::Timeline* backFishesTimeline_ = nullptr;
  std::array<eng::Timeline*, 5> iceTimeline_{};
  std::array<eng::Timeline*, 4> fishTimeline_{};
  eng::Timeline* panelTimeline_ = nullptr;
  int binned_ = 0;
  eng::Emitter* dustParticles_ = nullptr;
  eng::Emitter* paintParticles_ = nullptr;
  std::array<eng::Node*, 6> litter_{};
  std::array<eng::Vec2, 6> litterRest_{};
  int selectedLitter_ = 0;
  std::array<bool, 6> litterPickable_{};
  std::array<bool, 6> litterHeld_{};
  eng::Node* pupil_ = nullptr;
  eng::Vec2 pupilRest_;

  // Ready flags of the tray and the tick.
  bool tray1Ready_ = false;
  bool tickPouredReady_ = false;
  bool tray2Ready_ = false;
  bool tickPartsReady_ = false;
  bool tray3Ready_ = false;
  bool tray4Ready_ = false;
  bool tickColourReady_ = false;
  bool tickHomeReady_ = false;

  bool rubSound_ = false;

  // Ready flags of the tools.
  bool switchOnReady_ = false;
  bool switchOffReady_ = false;
  bool bowlReady_ = false;
  std::array<bool, 5> jugReady_{};  // toward ice block 1 to 5
  bool brushReady_ = false;
  bool glueReady_ = false;
  std::array<bool, 2> partReady_{};
  bool tray5Ready_ = false;
  bool tray6Ready_ = false;
  bool syringeReady_ = false;
  bool tray7Ready_ = false;
  bool paintbrushReady_ = false;
  bool tray8Ready_ = false;

  // Held flags of the tools.
  bool bowlHeld_ = false;
  std::array<bool, 5> jugHeld_{};
  bool brushHeld_ = false;
  bool glueHeld_ = false;
  std::array<bool, 2> partHeld_{};
  bool bandageHeld_ = false;
  bool paintbrushHeld_ = false;

  activity::Particles particles_;
};
