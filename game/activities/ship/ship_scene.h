// Activity 3: the ship repair and rescue. A fish caught in a cage is freed
// and healed (working node 1), its rescue ship is repaired and painted
// (working nodes 2 and 3), and two pictures from a paged item tray decorate
// it; then the level-up menu for level 3 comes up.
//
// The scene is built from "Level3.csb" and its three working nodes, each
// driven by its own timeline. Building and entry are in ship_layout.cpp,
// the touch handlers in ship_touch.cpp and the 23 steps of the script in
// ship_script.cpp. The script is a chain: each step's success sequence arms
// the next one through a ready flag (or the first item of a group), so no
// step can be skipped.
#pragma once

#include <array>
#include <string>

#include "engine/base/geometry.h"
#include "engine/scene/stage.h"
#include "game/activities/common/effects.h"
#include "game/activities/common/snapshot_popup.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"

namespace eng {
class Emitter;
class Picture;
class Timeline;
class Touch;
class TouchOneByOneListener;
}  // namespace eng

class GamePlaySceneLevel3 : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  static eng::Stage* createScene();
  static GamePlaySceneLevel3* create();
  ~GamePlaySceneLevel3() override = default;

  void onEnter() override;
  // Nothing happens when the entry transition ends.
  void onEnterTransitionFinished() override {}
  bool init() override;

  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  void onTouchCancelled(const eng::Touch& touch);
  // The accelerometer is switched on, but nothing uses it.
  void onAcceleration() {}

  // Shows the three tray pictures of the current category and page.
  void gridFun();
  // Hides every tray picture and the tray.
  void gridFunOut();
  // The capture callback of the snapshot popup. No capture starts in this
  // scene (its camera button keeps scale 0), but the popup is built.
  void onScreenShot(bool succeeded, const std::string& path);

  // --- what tests and scripts read ---------------------------------------------
  bool ready(int step) const { return ready_[step]; }
  bool completed() const { return completed_; }
  // 0: the main timeline; 1 to 3: the working timelines.
  eng::Timeline* timeline(int which) const { return which == 0 ? mainTimeline_ : workingTimelines_[which - 1]; }
  float rubProgress() const { return rubBar_.fill(); }
  activity::SnapshotPopup& snapshotPopup() { return popup_; }

  // Tray pictures: 2 categories x 2 pages x 3 slots.
  static constexpr int kCategories = 2;
  static constexpr int kPages = 2;
  static constexpr int kSlots = 3;

 protected:
  void openingSequence() override;

 private:
  // A group of items worked one at a time (ship parts, nails, the hammer's
  // marks, the three piece sets): each item has a node, a rest position and
  // the frame its timeline is paused at when it is picked.
  template <int N>
  struct Group {
    std::array<eng::Node*, N> nodes{};
    std::array<eng::Vec2, N> rest{};
    std::array<int, N> frames{};
    int current = 0;
    std::array<bool, N + 1> ready{};
    std::array<bool, N + 1> held{};
  };
  struct PieceSet : Group<3> {
    const char* prefix;        // "p", "pp", "ppp": node and animation names
    const char* hint;          // "hand", "handd", "handdd": the hint loops
    eng::Node* slot = nullptr; // "dummy" + n, looked up on every move
  };

  // --- building (ship_layout.cpp) ------------------------------------------------
  void findWorkingNodes();
  void findTools();
  void findFishAndShark();
  void buildItemTray();

  // --- touch helpers (ship_touch.cpp) ----------------------------------------------
  void leaveTo(eng::Stage* scene);
  bool hitInTray(eng::Node* button, eng::Vec2 gl) const;
  bool pickItem(eng::Vec2 gl, eng::Vec2 p);
  void rub(const char* sound);
  void dragGroup(Group<4>& group, eng::Node* target, eng::Vec2 p, void (GamePlaySceneLevel3::*done)(int));
  void dragPieces(PieceSet& set, eng::Vec2 p, int setIndex);
  void releaseGroup(Group<4>& group, int slot, const char* blink);
  void stopTool(eng::Node* tool);

  // --- the steps (ship_script.cpp), named by their row of the script -----------
  void step0CageIn();
  void step1KeyTurned();
  void step2FishTapped();
  void step3Bandaged();
  void step4StethoscopeIn();
  void step5Listened();
  void step6SyringeIn();
  void step7Injected();
  void step8ShipIn();
  void step9PartFitted(int i);
  void step10NailsIn();
  void step11NailPlaced(int i);
  void step12HammerIn();
  void step13Hammered(int i);
  void step14PiecesIn();
  void step15to17PiecePlaced(int set, int i);
  void step18Ticked();
  void step19PaintOpened();
  void step20Swatch(int i);
  void step20Ticked();
  void step21Painted();
  void step22Dropped(int k);
  void complete();

  void showSwatches(int first, int last, bool shown);

  // --- fields ----------------------------------------------------------------------------
  eng::TouchOneByOneListener* touchListener_ = nullptr;  // owned by the input router
  eng::Node* exitMenu_ = nullptr;
  eng::Node* root_ = nullptr;
  eng::Picture* homeButton_ = nullptr;
  eng::Picture* cameraButton_ = nullptr;
  eng::Picture* nextButton_ = nullptr;
  eng::Node* itemTray_ = nullptr;
  eng::Node* pageForward_ = nullptr;
  eng::Node* pageBack_ = nullptr;
  eng::Picture* trayPictures_[kCategories][kPages][kSlots] = {};
  std::array<eng::Picture*, 2> placedPictures_{};
  std::array<std::string, kCategories> categoryFolders_;
  std::array<eng::Node*, 2> dropMarks_{};
  eng::Node* pupil_ = nullptr;
  eng::Vec2 pupilRest_;
  activity::RubBar rubBar_;
  eng::Node* moreGame_ = nullptr;
  eng::Timeline* mainTimeline_ = nullptr;
  eng::Picture* pickedPicture_ = nullptr;
  activity::SnapshotPopup popup_;
  bool itemPicked_ = false;
  bool itemHeld_ = false;
  std::array<bool, kCategories> categoryEnabled_{};
  bool pageForwardEnabled_ = false;
  bool pageBackEnabled_ = false;
  std::array<eng::Node*, 3> workingNodes_{};
  eng::Node* syringe_ = nullptr;
  eng::Node* toolTray_ = nullptr;
  eng::Node* bandage_ = nullptr;
  eng::Node* bandageOverlay_ = nullptr;
  eng::Node* fish_ = nullptr;
  eng::Node* shark_ = nullptr;
  std::array<eng::Node*, 8> toolButtons_{};
  std::array<eng::Node*, 8> toolItems_{};
  eng::Node* key_ = nullptr;
  eng::Node* stethoscope_ = nullptr;
  eng::Node* bodyTarget_ = nullptr;
  eng::Node* fishTarget_ = nullptr;
  eng::Node* rash_ = nullptr;
  eng::Node* lock_ = nullptr;
  eng::Node* eyeOverlay_ = nullptr;
  eng::Node* shipTarget_ = nullptr;
  std::array<eng::Timeline*, 3> workingTimelines_{};
  eng::Timeline* fishTimeline_ = nullptr;
  eng::Timeline* sharkTimeline_ = nullptr;
  eng::Node* paintButton_ = nullptr;
  std::array<eng::Node*, kCategories> categoryButtons_{};
  eng::Node* colourPanel_ = nullptr;
  std::array<eng::Node*, 6> swatches_{};
  std::array<eng::Node*, 2> colourPageButtons_{};
  eng::Node* paintbrush_ = nullptr;
  eng::Picture* shipPaint_ = nullptr;
  std::array<bool, 30> ready_{};
  std::array<bool, 30> held_{};
  std::array<bool, 6> swatchEnabled_{};
  std::array<bool, 2> colourPageEnabled_{};
  std::array<eng::Vec2, 12> slotPositions_{};
  std::array<eng::Vec2, 5> dropPositions_{};
  int trayPage_ = 0;
  int trayCategory_ = 0;
  int pagesPerCategory_ = 0;
  int picturesPerPage_ = 0;
  int firstCategoryButton_ = 0;
  int categoryCount_ = 0;
  int categoriesBuilt_ = 0;
  int selectedPicture_ = 0;
  // Pictures picked from the tray so far: a drop's placement leaves the
  // picked picture alone when another pick came after the drop.
  int picks_ = 0;
  int selectedCategory_ = 0;
  Group<4> shipParts_;
  eng::Node* hammer_ = nullptr;
  eng::Vec2 hammerRest_;
  Group<4> hammerMarks_;  // nodes: the marks; the hammer is the dragged tool
  eng::Node* backFishes_ = nullptr;
  eng::Timeline* backFishesTimeline_ = nullptr;
  Group<4> nails_;
  std::array<PieceSet, 3> pieceSets_{};
  eng::Node* tickButton_ = nullptr;
  activity::HandHint handHint_;
  std::array<bool, 4> categoryPending_{};
  bool rubSound_ = false;
  bool completed_ = false;
  activity::Particles particles_;
  std::array<eng::Emitter*, 2> spareTrails_{};
  eng::Emitter* paintParticles_ = nullptr;
};
