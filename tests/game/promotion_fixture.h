// A small scene that lives with the promotion overlays the way the selection
// screen and the activities do, and helpers for what the overlays leave
// behind (host calls, opened links, selection sounds).
#pragma once

#include <string>
#include <vector>

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/ads/load_ad.h"
#include "game/promotion/scene_promotion.h"
#include "tests/game/game_fixture.h"

namespace promotiontest {

// Claims and swallows every touch, like the game's scenes do; counts the
// touches it acts on (not busy, gate open) and its opening sequences. The
// node "moreAppsButton" opens the more-apps screen.
class PromotedScene : public eng::Screen, public loadAd, public ScenePromotion {
 public:
  static PromotedScene* create() { return eng::makeObject<PromotedScene>(); }
  static eng::Stage* createScene();
  bool init() override;
  void onEnter() override;
  void openingSequence() override { ++openings; }

  int openings = 0;
  int liveTouches = 0;
  eng::Node* moreAppsButton = nullptr;
};

class PromotionTest : public gametest::GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a new promoted scene as the first stage.
  PromotedScene* enterScene();
  // The slot-1 banner calls to the host, in order ("hideAd", "loadAd", ...).
  std::vector<std::string> bannerCalls() const;
  // How many times the selection sound was played.
  int selectionSounds();
  const std::vector<std::string>& opened() const;
  // Copies a generated picture into the writable directory under `name`,
  // as the feed client's download would; returns the full path.
  std::string downloadedPicture(const std::string& name, const std::string& from = "home.png");
  bool gateOpen() { return store().getBool("touchState", true); }

  int processExits = 0;
};

}  // namespace promotiontest
