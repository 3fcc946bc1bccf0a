// Picture-button menus: which touches press a button, what a press shows,
// swapping pictures, and the menu's place in the input router's order.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/ui/button_menu.h"
#include "engine/ui/picture_button.h"
#include "tests/harness/harness.h"

namespace {

using eng::ButtonMenu;
using eng::PictureButton;
using eng::Vec2;

// Presses a one-button menu, either by calling its touch methods directly or by injecting touches
// into the input router, and then checks which buttons fired, which picture shows and whether the
// menu still tracks a finger. The fixture puts plain coloured pictures in the shared image cache,
// runs a stage and has makeMenu add the menu to it, so the stage must exist before makeMenu is
// called. The button's callback appends the sender to fired_, which is the record the tests count.
// makeMenu may be called again inside a test for a fresh button and an empty record.
class Menu : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    auto& cache = eng::ImageCache::instance();
    cache.put("up.png", eng::Image::solid(100, 50, {0, 0, 255, 255}, "up.png"));
    cache.put("down.png", eng::Image::solid(100, 50, {0, 255, 0, 255}, "down.png"));
    // The two sound pictures differ in size, 60 x 60 against 64 x 40, so a test can tell from the
    // button's content size that a swap took effect.
    cache.put("soundOn.png", eng::Image::solid(60, 60, {255, 255, 0, 255}, "soundOn.png"));
    cache.put("soundOff.png", eng::Image::solid(64, 40, {90, 90, 90, 255}, "soundOff.png"));
    stage_ = eng::Stage::create();
    run(stage_);
    makeMenu();
  }

  // One button centred at (200, 100): it spans (150, 75)-(250, 125).
  void makeMenu() {
    // On the first call menu_ is null and there is nothing to remove. Later calls must take the
    // old menu away, or two menus would lie at the same spot. menu_ is not cleared when a test
    // removes the menu itself, so makeMenu must not be called after that.
    if (menu_) menu_->removeFromParent();
    fired_.clear();
    button_ = PictureButton::create("up.png", "down.png", [this](PictureButton* sender) { fired_.push_back(sender); });
    button_->setPosition(200, 100);
    menu_ = ButtonMenu::create({button_});
    stage_->addChild(menu_, 1);
  }

  eng::Stage* stage_ = nullptr;
  PictureButton* button_ = nullptr;
  ButtonMenu* menu_ = nullptr;
  std::vector<PictureButton*> fired_;
};

// With a 100 x 50 button centred at (200, 100), kEdge is exactly its corner: 200 + 50 = 250 and
// 100 + 25 = 125. kOutside lies 50 units past the right border.
constexpr Vec2 kInside{200, 100}, kEdge{250, 125}, kOutside{300, 100};

// Runs every case on a new menu. `claimed` is what touchBegan must return and `fires` is whether
// the callback must run; they differ when a press is taken but then released outside or switched
// off midway.
TEST_F(Menu, FiresOnlyOnReleaseInsideAnEnabledVisibleButton) {
  struct Case {
    const char* what;
    std::function<void(ButtonMenu*, PictureButton*)> before;  // before the touch
    std::vector<Vec2> path;                                   // began, moved..., ended
    std::function<void(ButtonMenu*, PictureButton*)> during;  // after began
    bool claimed;
    bool fires;
  };
  const auto none = [](ButtonMenu*, PictureButton*) {};
  const Case cases[] = {
      {"press and release inside", none, {kInside, kInside}, none, true, true},
      {"the border counts as inside", none, {kEdge, kEdge}, none, true, true},
      {"release outside", none, {kInside, kOutside}, none, true, false},
      {"off and back on before release", none, {kInside, kOutside, kInside}, none, true, true},
      {"began outside, released inside", none, {kOutside, kInside, kInside}, none, false, false},
      {"disabled button", [](ButtonMenu*, PictureButton* b) { b->setEnabled(false); }, {kInside, kInside}, none,
       false, false},
      {"invisible button", [](ButtonMenu*, PictureButton* b) { b->setVisible(false); }, {kInside, kInside}, none,
       false, false},
      {"invisible menu", [](ButtonMenu* m, PictureButton*) { m->setVisible(false); }, {kInside, kInside}, none,
       false, false},
      {"disabled menu", [](ButtonMenu* m, PictureButton*) { m->setEnabled(false); }, {kInside, kInside}, none,
       false, false},
      {"button disabled during the touch", none, {kInside, kInside},
       [](ButtonMenu*, PictureButton* b) { b->setEnabled(false); }, true, false},
      {"menu hidden during the touch", none, {kInside, kInside},
       [](ButtonMenu* m, PictureButton*) { m->setVisible(false); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    makeMenu();
    c.before(menu_, button_);
    EXPECT_EQ(menu_->touchBegan(c.path.front()), c.claimed);
    c.during(menu_, button_);
    // Only the points between the first and the last are moves. A path of two points has none, so
    // in "release outside" the menu learns that the finger left from the release point alone.
    for (std::size_t i = 1; i + 1 < c.path.size(); ++i) menu_->touchMoved(c.path[i]);
    // The end is sent even when the menu refused the touch, so an end without a claimed beginning
    // must fire nothing.
    menu_->touchEnded(c.path.back());
    EXPECT_EQ(fired_.size(), c.fires ? 1u : 0u);
    if (c.fires && !fired_.empty()) {
      EXPECT_EQ(fired_[0], button_) << "the callback receives the button as sender";
    }
    EXPECT_FALSE(menu_->tracking());
  }
}

TEST_F(Menu, ShowsTheSelectedPictureWhileTheFingerIsOnTheButton) {
  eng::Picture* up = button_->normalPicture();
  eng::Picture* down = button_->selectedPicture();
  // The visibility checks below need two separate pictures; a single one could not be shown and
  // hidden at once.
  ASSERT_NE(up, down);
  EXPECT_TRUE(up->visible());
  EXPECT_FALSE(down->visible());
  ASSERT_TRUE(menu_->touchBegan(kInside));
  EXPECT_TRUE(button_->selected());
  EXPECT_FALSE(up->visible());
  EXPECT_TRUE(down->visible());
  menu_->touchMoved(kOutside);
  EXPECT_FALSE(button_->selected());
  EXPECT_TRUE(up->visible());
  menu_->touchMoved(kInside);
  EXPECT_TRUE(button_->selected());
  // The finger is back on the button here, so a lift would have fired. This shows that cancelling
  // differs from releasing.
  menu_->touchCancelled();
  EXPECT_FALSE(button_->selected());
  EXPECT_TRUE(fired_.empty()) << "a cancelled touch fires nothing";
}

TEST_F(Menu, OneNewPictureServesAsBothNormalAndSelected) {
  PictureButton* sound = PictureButton::create("soundOn.png", "soundOn.png");
  menu_->addButton(sound);
  ASSERT_EQ(sound->normalPicture(), sound->selectedPicture());
  EXPECT_EQ(sound->children().size(), 1u);

  eng::Picture* off = eng::Picture::create("soundOff.png");
  // After this call the old picture still serves as the selected one. Only when both roles have
  // moved to the new picture can the old child go, so the children are counted after the second
  // call.
  sound->setNormalPicture(off);
  sound->setSelectedPicture(off);
  EXPECT_EQ(sound->normalPicture(), off);
  EXPECT_EQ(sound->selectedPicture(), off);
  ASSERT_EQ(sound->children().size(), 1u) << "the old picture is gone, the new one added once";
  EXPECT_EQ(sound->children()[0], off);
  EXPECT_EQ(sound->contentSize(), (eng::Size{64, 40}));
  sound->select();
  EXPECT_TRUE(off->visible()) << "a shared picture shows in both states";

  // A picture already shown elsewhere is refused rather than stolen.
  eng::Picture* elsewhere = eng::Picture::create("soundOn.png");
  stage_->addChild(elsewhere);
  // The picture already has the stage as its parent, so the button must keep its present picture
  // and leave the other where it is.
  sound->setNormalPicture(elsewhere);
  EXPECT_EQ(sound->normalPicture(), off);
  EXPECT_EQ(elsewhere->parent(), stage_);
}

TEST_F(Menu, TopMostButtonWinsAndHitsFollowTheMenusTransform) {
  PictureButton* over = PictureButton::create("up.png", "", [this](PictureButton* s) { fired_.push_back(s); });
  over->setPosition(220, 100);  // overlaps the first button, added later: on top
  menu_->addButton(over);
  // The new button spans x from 170 to 270 and the first from 150 to 250. Both cover x = 240,
  // while only the first covers x = 160.
  EXPECT_EQ(menu_->buttonAt({240, 100}), over);
  EXPECT_EQ(menu_->buttonAt({160, 100}), button_);
  over->setEnabled(false);
  EXPECT_EQ(menu_->buttonAt({240, 100}), button_) << "a disabled button lets the one below take the touch";

  menu_->setPosition(100, 0);
  menu_->setScale(2);  // the first button now spans (400, 150)-(600, 250) in design space
  // Undoing the menu's move and scale, (420, 160) becomes (160, 80), which is inside the first
  // button only. (200, 100) becomes (50, 50), which is outside both.
  EXPECT_EQ(menu_->buttonAt({420, 160}), button_);
  EXPECT_EQ(menu_->buttonAt({200, 100}), nullptr);
}

TEST_F(Menu, ThroughTheRouterAPressIsSwallowedAndOtherTouchesPassOn) {
  // A screen underneath with its own swallowing listener, as the game's screens have.
  eng::Node* screen = eng::Node::create();
  stage_->addChild(screen, 0);
  int screenTouches = 0;
  auto* l = eng::TouchOneByOneListener::create();
  l->setSwallowTouches(true);
  // This listener claims whatever reaches it, so its count tells exactly which touches the menu
  // let through.
  l->onBegan = [&](const eng::Touch&) { ++screenTouches; return true; };
  eng::InputRouter::instance().addForNode(l, screen);

  auto& router = eng::InputRouter::instance();
  router.injectTouchDown(1, kInside);
  router.injectTouchUp(1, kInside);
  EXPECT_EQ(fired_.size(), 1u);
  EXPECT_EQ(screenTouches, 0) << "the menu claimed and swallowed the press";

  router.injectTouchDown(2, kOutside);
  router.injectTouchUp(2, kOutside);
  EXPECT_EQ(fired_.size(), 1u);
  EXPECT_EQ(screenTouches, 1);

  // Removed and added again: one listener, one press.
  menu_->retain();
  menu_->removeFromParent();
  stage_->addChild(menu_, 1);
  menu_->release();
  router.injectTouchDown(3, kInside);
  router.injectTouchUp(3, kInside);
  // The total rises by one from the earlier press. A listener left over from before the removal
  // could have made it rise by two.
  EXPECT_EQ(fired_.size(), 2u);
}

TEST_F(Menu, ACallbackMayTakeTheMenuAway) {
  button_->setCallback([this](PictureButton*) {
    fired_.push_back(button_);
    // The menu leaves the stage while its own touchEnded is still running, so touchEnded must cope
    // with losing its parent and its last owner midway.
    menu_->removeFromParent();
  });
  ASSERT_TRUE(menu_->touchBegan(kInside));
  menu_->touchEnded(kInside);
  EXPECT_EQ(fired_.size(), 1u);
  frames(1);
}

TEST_F(Menu, AButtonTakenAwayWhileTheFingerIsOnItNeitherCrashesNorFires) {
  // The finger rests on the button while the screen removes it (a timed
  // action, say); the button is freed before the finger moves or lifts.
  for (bool lift : {false, true}) {
    SCOPED_TRACE(lift ? "lifted in place" : "moved off, then lifted");
    // The previous round removed the button but left the menu on the stage, so a new pair is
    // needed and the old menu can still be removed.
    makeMenu();
    ASSERT_TRUE(menu_->touchBegan(kInside));
    button_->removeFromParent();
    frames(1);
    // One round sends a move after the button has gone and the other goes straight to the end, so
    // both handlers meet the missing button first.
    if (!lift) menu_->touchMoved(kOutside);
    menu_->touchEnded(kInside);
    EXPECT_TRUE(fired_.empty());
    EXPECT_EQ(menu_->selectedButton(), nullptr);
    EXPECT_FALSE(menu_->tracking());
  }
}

// Paused with the finger on a button (an overlay coming up, say): the menu
// lets the press go when the finger moves or lifts, and once resumed the
// next press works.
TEST_F(Menu, AMenuPausedWhileAFingerIsDownLetsThePressGo) {
  auto& router = eng::InputRouter::instance();
  router.injectTouchDown(1, kInside);
  EXPECT_TRUE(menu_->tracking());
  menu_->pause();
  // The finger lifts while the menu is paused. The lift must still end the tracking, or the menu
  // would hold on to a finger that is no longer there.
  router.injectTouchUp(1, kInside);
  EXPECT_FALSE(menu_->tracking());
  EXPECT_EQ(menu_->selectedButton(), nullptr);
  EXPECT_TRUE(fired_.empty());
  menu_->resume();
  router.injectTouchDown(2, kInside);
  router.injectTouchUp(2, kInside);
  EXPECT_EQ(fired_.size(), 1u);
}

}  // namespace
