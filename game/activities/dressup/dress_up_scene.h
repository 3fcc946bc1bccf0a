// Activity 4: the mermaid dress-up, the letter and the meal.
//
// Dressing: two wardrobe panels slide in and out at the right edge; the
// first dresses the mermaid (top, tail, necklace, crown), the second her
// friend (eyelashes, eyes, lipstick). A category opens a paged tray of small
// pictures; the child drags one onto its drop target and the character wears
// it. After the first item the done button shows. Letter: the pen writes
// three lines, one tap each. Eating: seven foods, one after the other, are
// carried to the mouths of three eaters; after the last drink comes the
// level-up menu for level 4 without a next button. The camera button
// captures the screen into "GalleryImageName.png" and shows it in the
// snapshot popup.
#pragma once

#include <array>
#include <string>

#include "engine/action/action.h"
#include "engine/base/geometry.h"
#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/activities/common/snapshot_popup.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"

namespace eng {
class Emitter;
class Node;
class Picture;
class PhysicsWorld;
class Timeline;
class Touch;
struct Acceleration;
struct PhysicsContact;
struct ContactResponse;
}  // namespace eng

class GamePlayScenceDressUp : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  static constexpr int kCategories = 7;
  static constexpr int kFoods = 7;
  static constexpr int kMouths = 3;
  static constexpr int kTailParts = 8;

  static eng::Stage* createScene();
  static GamePlayScenceDressUp* create(eng::PhysicsWorld* world);
  bool init(eng::PhysicsWorld* world);
  ~GamePlayScenceDressUp() override;

  void setPhyWorld(eng::PhysicsWorld* world);
  void LoadButton();
  void gridFun();
  void gridFunOut();
  void onScreenShot(bool succeeded, const std::string& path);

  void onEnter() override;
  void onEnterTransitionFinished() override;
  bool onTouchBegan(const eng::Touch& touch);
  void onTouchMoved(const eng::Touch& touch);
  void onTouchEnded(const eng::Touch& touch);
  void onTouchCancelled(const eng::Touch& touch);
  void onAcceleration(const eng::Acceleration& reading);

  // --- what tests and scripts read -----------------------------------------
  bool categoryEnabled(int c) const { return categoryEnabled_[std::size_t(c)]; }
  bool panelButtonEnabled(int k) const { return panelButtonEnabled_[std::size_t(k)]; }
  bool doneEnabled() const { return doneEnabled_; }
  bool penEnabled() const { return penEnabled_; }
  int penStrokes() const { return penStrokes_; }
  bool foodReady(int f) const { return foodReady_[std::size_t(f)]; }
  bool itemHeld() const { return itemHeld_; }
  bool trayOpen() const { return trayOpen_; }
  int trayPage() const { return trayPage_; }
  int trayCategory() const { return trayCategory_; }
  int currentPanel() const { return currentPanel_; }
  eng::Picture* wornPart(int c) const { return wornParts_[std::size_t(c)]; }
  eng::Picture* tailPart(int j) const { return tailParts_[std::size_t(j)]; }
  eng::Picture* trayPicture(int c, int page, int slot) const { return trayPictures_[c][page][slot]; }
  const activity::SnapshotPopup& snapshot() const { return snapshot_; }

 private:
  // ScenePromotion: the scene is live as soon as the big banner has closed.
  void openingSequence() override {}

  // The steps of the script, each as the touch handlers start it.
  void switchPanel(int k);
  void openCategory(int c);
  void chooseTrayPicture(int n, eng::Vec2 at);
  void wear(int c);
  void done();
  void penStroke();
  void pickFood(int f);
  void eat(int f);
  void completion();
  void startCapture();
  void popupSave();
  void popupCross();
  // The home, camera and next buttons, the sound button, both panels and
  // both panel buttons, as the capture hides them and the popup shows them.
  void setCaptureHiddenNodesVisible(bool visible);

  void runOnScene(std::initializer_list<eng::FiniteAction*> steps);
  static bool hit(const eng::Node* node, eng::Vec2 point);
  static bool overlap(const eng::Node* a, const eng::Node* b);
  // The GL point in the space of `container`.
  static eng::Vec2 inSpaceOf(const eng::Node* container, eng::Vec2 gl);

  eng::PhysicsWorld* world_ = nullptr;
  eng::Node* exitMenu_ = nullptr;
  eng::Picture* homeButton_ = nullptr;
  eng::Picture* nextButton_ = nullptr;
  eng::Picture* cameraButton_ = nullptr;
  eng::Picture* pickedPicture_ = nullptr;
  std::array<eng::Node*, kCategories> dropTargets_{};
  eng::Node* doneButton_ = nullptr;
  eng::Node* moreGames_ = nullptr;
  bool itemPicked_ = false;
  bool itemHeld_ = false;
  bool doneEnabled_ = false;
  std::array<eng::Picture*, kCategories> wornParts_{};
  std::array<eng::Node*, kCategories> categoryButtons_{};
  std::array<eng::Node*, 2> panelButtons_{};
  std::array<bool, kCategories> categoryEnabled_{};
  std::array<bool, 2> panelButtonEnabled_{};
  int currentPanel_ = 0;
  int selectedPicture_ = 0;
  eng::Node* pen_ = nullptr;
  bool penEnabled_ = false;
  int penStrokes_ = 0;
  std::array<eng::Node*, kFoods> foods_{};
  std::array<eng::Node*, kMouths> mouths_{};
  std::array<bool, kFoods> foodReady_{};
  std::array<bool, kFoods> foodHeld_{};
  int currentFood_ = 0;
  std::array<eng::Vec2, kFoods> foodRest_{};
  std::array<eng::Picture*, kTailParts> tailParts_{};
  eng::Node* root_ = nullptr;
  std::array<eng::Node*, 4> fishes_{};
  std::array<eng::Node*, 2> panels_{};
  eng::Node* background_ = nullptr;
  eng::Node* handBackground_ = nullptr;
  eng::Node* letterBackground_ = nullptr;
  eng::Node* eatingBackground_ = nullptr;
  eng::Timeline* mainTimeline_ = nullptr;
  std::array<eng::Timeline*, 4> fishTimelinesA_{};
  std::array<eng::Timeline*, 4> fishTimelinesB_{};
  std::array<eng::Timeline*, 2> panelTimelines_{};
  eng::Timeline* backgroundTimeline_ = nullptr;
  eng::Timeline* handTimeline_ = nullptr;
  eng::Timeline* letterTimeline_ = nullptr;
  eng::Timeline* eatingTimeline_ = nullptr;
  int categoriesBuilt_ = 0;
  int pagesPerCategory_ = 0;
  int picturesPerPage_ = 0;
  int trayPage_ = 0;
  int trayCategory_ = 0;
  bool trayOpen_ = false;
  eng::Picture* trayPictures_[20][10][10] = {};
  eng::Node* tray_ = nullptr;
  std::array<eng::Node*, 2> pageButtons_{};
  std::array<std::string, 20> categoryFolders_;
  eng::Emitter* endParticles_ = nullptr;
  eng::Emitter* touchTrail_ = nullptr;
  eng::Emitter* spareTrail_ = nullptr;
  // The popup from "snapShot.csb" with its picture, save and cross buttons
  // and timeline.
  activity::SnapshotPopup snapshot_;
  eng::ListenerId touchListener_ = 0;
};
