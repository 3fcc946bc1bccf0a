// Activity 2: the octopus rescue. A stuck octopus breathes in the middle of
// "Level2.csb"; the child frees it with scissors, gives an injection, pours
// syrup and feeds it with a spoon, bandages a rash, puts on a dressing, bins
// five pieces of litter, plants two plants and mends the door with three
// tools and a wrench, then gets the level-up menu for level 2. Its eye
// follows the finger throughout.
//
// Each step is armed by a ready flag (usually with a pulse or a looping hint
// animation); the child's tap or drop clears it and starts the step's timed
// sequence, whose last callback arms the next step. octopus_scene.cpp builds
// the scene, octopus_touch.cpp handles touches, octopus_script.cpp holds the
// steps.
#pragma once

#include <array>

#include "engine/base/geometry.h"
#include "engine/scene/stage.h"
#include "game/activities/common/effects.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"

namespace eng {
class Emitter;
class PhysicsWorld;
class Picture;
class Timeline;
class Touch;
struct Acceleration;
}  // namespace eng

class GamePlaySceneOctupusStuck : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  // A scene with a physics world holding this layer.
  static eng::Stage* createScene();
  static GamePlaySceneOctupusStuck* create(eng::PhysicsWorld* world);
  bool init(eng::PhysicsWorld* world);
  // Keeps the world and puts an edge box of the visible size around the layer.
  void setPhyWorld(eng::PhysicsWorld* world);

  void onEnter() override;
  void onEnterTransitionFinished() override;

  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  void onTouchCancelled(const eng::Touch& touch);
  void onAcceleration(const eng::Acceleration& reading);

  static constexpr int kLitter = 5;
  int binnedCount() const { return binned_; }
  eng::Timeline* mainTimeline() const { return mainTimeline_; }
  eng::Timeline* panelTimeline() const { return panelTimeline_; }
  eng::Timeline* octopusTimeline() const { return octopusTimeline_; }

 protected:
  void openingSequence() override;

 private:
  // The tools a finger can hold, in the order touch-moved and touch-ended
  // visit them.
  enum Tool { Scissors, Syrup, Spoon, Bandage, Dressing, Litter, Plant1, Plant2, Tool1, Tool2, Tool3, Wrench, kTools };

  // --- building ----------------------------------------------------------------
  void findNodes();

  // --- touch (octopus_touch.cpp) ----------------------------------------------
  // The touch in the layer's space, and in a container's space (the point a
  // child of that container is tested against).
  eng::Vec2 scenePoint(const eng::Touch& touch) const;
  static eng::Vec2 containerPoint(const eng::Touch& touch, eng::Node* container);
  static bool hit(eng::Node* node, eng::Vec2 point);
  static bool overlaps(eng::Node* tool, eng::Node* target);
  void select();  // "sounds/selection.mp3"
  bool leaveByButtons(eng::Vec2 point);
  // Ends the script's sequences that run on the tools (home and next).
  void stopStepSequences();
  void armedNodes(const eng::Touch& touch, eng::Vec2 point);
  bool litterPickUp(eng::Vec2 point);
  eng::Node* toolNode(Tool tool) const;
  bool toolReady(Tool tool) const;
  void dragTool(Tool tool, eng::Vec2 point);
  void rubBandage();
  void releaseTool(Tool tool);

  // --- the script (octopus_script.cpp) ---------------------------------------
  void scissorsCut();        // step 0
  void syringeIn();          // step 1
  void injection();          // step 2
  void syrupIn();            // step 3
  void syrupPoured();        // step 4
  void spoonFed();           // step 5
  void rashBandaged();       // step 6
  void dressingApplied();    // step 7
  void binIn();              // step 8
  void litterBinned(int i);  // step 9, once per counted drop
  void plantWorksIn();       // step 10
  void plantPlanted(int n);  // steps 11 and 12
  void plantingTicked();     // step 13
  void doorWorksIn();        // step 14
  void doorToolUsed(int k);  // steps 15 to 17
  void doorMended();         // step 18
  void doorTicked();         // step 19
  void completion();
  void celebrate();

  // --- fields ------------------------------------------------------------------
  eng::PhysicsWorld* world_ = nullptr;
  eng::Node* exitMenu_ = nullptr;
  eng::Picture* homeButton_ = nullptr;
  eng::Picture* nextButton_ = nullptr;
  activity::HandHint hand_;
  eng::Node* root_ = nullptr;
  eng::Node* moreGame_ = nullptr;
  eng::Node* octopus_ = nullptr;
  activity::RubBar bar_;
  eng::Timeline* mainTimeline_ = nullptr;
  eng::Timeline* octopusTimeline_ = nullptr;
  eng::Node* backFishes_ = nullptr;
  eng::Timeline* backFishesTimeline_ = nullptr;
  eng::Node* tray1_ = nullptr;
  std::array<eng::Node*, 4> tray1Buttons_{};
  std::array<eng::Node*, 4> tray1Items_{};
  eng::Node* rash_ = nullptr;
  eng::Node* door_ = nullptr;
  eng::Node* repairedDoor_ = nullptr;
  eng::Node* syringe_ = nullptr;
  std::array<eng::Node*, kLitter> litter_{};
  eng::Node* spoon_ = nullptr;
  eng::Node* syrup_ = nullptr;
  eng::Node* bandage_ = nullptr;
  eng::Node* scissors_ = nullptr;
  eng::Node* scissorsTarget_ = nullptr;
  eng::Node* syrupTarget_ = nullptr;
  eng::Node* bandageTarget_ = nullptr;
  eng::Node* spoonTarget_ = nullptr;
  eng::Node* panel_ = nullptr;
  eng::Node* tray2_ = nullptr;
  std::array<eng::Node*, 4> tray2Buttons_{};
  std::array<eng::Node*, 4> tray2Items_{};
  eng::Node* dressing_ = nullptr;
  eng::Node* plantWorks_ = nullptr;
  std::array<eng::Node*, 2> plantShadows_{};
  std::array<eng::Node*, 2> plants_{};
  eng::Node* tick_ = nullptr;
  std::array<eng::Node*, 2> plantSpots_{};
  eng::Node* bin_ = nullptr;
  eng::Picture* droppedLitter_ = nullptr;
  eng::Node* doorWorks_ = nullptr;
  std::array<eng::Node*, 3> doorTools_{};
  eng::Node* wrench_ = nullptr;
  eng::Node* toolTarget_ = nullptr;
  eng::Timeline* panelTimeline_ = nullptr;
  int binned_ = 0;
  std::array<eng::Vec2, kLitter> litterRest_{};
  int selectedLitter_ = 0;
  std::array<bool, kLitter> litterPickable_{};
  std::array<bool, kLitter> litterHeld_{};
  eng::Node* pupil_ = nullptr;
  eng::Vec2 pupilRest_;

  // Ready flags, in the order the script arms them.
  std::array<bool, 4> tray1Ready_{};
  bool syringeReady_ = false;
  bool syrupReady_ = false;
  bool spoonReady_ = false;
  std::array<bool, 4> tray2Ready_{};
  std::array<bool, 2> plantReady_{};
  bool tickAfterPlantingReady_ = false;
  std::array<bool, 3> doorToolReady_{};
  bool wrenchReady_ = false;
  bool tickAfterDoorReady_ = false;

  bool rubSound_ = false;
  std::array<bool, kTools> held_{};  // the Litter slot stays unused: litterHeld_ has one per item
  activity::Particles particles_;
};
