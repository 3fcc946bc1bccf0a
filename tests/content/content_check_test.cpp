// The content check: every scene file the game loads, with the node names,
// bone chains, animations and paused frames the screens use, and the poses
// the screens rely on (buttons out of reach while a popup is hidden, roots
// that coincide with the screen, ...). Every other picture, sound and
// particle file the screens name must exist and be usable.
//
// Adding a scene file is one row in kScenes; adding a loose file is one row
// in kFiles.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iomanip>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"
#include "game/activities/ship/ship_tables.h"
#include "tests/content/dress_up_checks.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
using eng::Rect;
using eng::SceneFile;
using eng::Timeline;

// The design space all poses are measured in, 960 wide and 640 high. offScreen compares world
// boxes with its edges, and a row can compare a box with it directly.
constexpr Rect kScreen{0, 0, 960, 640};

// How a screen places the file's root before it runs the timeline.
enum class Placement {
  // In an unscaled root a child's coordinates are then screen coordinates, which lets a row
  // compare them with layer points directly.
  Origin,    // added as it is: position (0, 0), anchor (0, 0)
  // For a 960 x 640 root the corner still lands at (480 - 480, 320 - 320) = (0, 0), so a root of
  // that size covers the screen under either placement.
  Centred,   // position (480, 320), anchor (0.5, 0.5)
};

// A scene file as one test sees it: the node tree and the timeline that animates it. The test puts
// the root on the stage and runs the timeline on it before the row's poses receive the pair, so
// playing and stepping work there.
struct Loaded {
  Node* root;
  Timeline* timeline;
  // Plays an animation once to its end.
  void playToEnd(const std::string& name);
  // The node at a path "a/b/c" below the root.
  Node* at(const std::string& path) const;
};

// Everything one scene file has to offer, checked by a single test instance. The name lists are
// checked first against the freshly loaded tree; poses runs last, when the root is on the running
// stage, since it may move nodes and play animations.
struct SceneRow {
  // A borrowed pointer, so the text must outlive the table. freezeScenes leaves it null in its
  // numbered rows until it fills them in before returning.
  const char* file;
  // Appears only in the text PrintTo writes for a test's parameter.
  const char* usedBy;
  Placement placement;
  std::vector<std::string> nodes;             // paths below the root: "text/yes"
  std::vector<std::string> pictures;          // paths that must be pictures
  std::vector<std::string> particles;         // paths that must be particle systems
  std::vector<std::vector<std::string>> bones;  // chains; all but the last link are bones
  std::vector<std::string> animations;
  // The test only makes sure that these do not lie past the last frame of every animation; what a
  // frame shows is left to poses.
  std::vector<int> pausedFrames;              // frames a screen pauses at
  bool rootIsScreenSized;                     // a 960 x 640 root
  // May be null, in which case the test skips it.
  std::function<void(Loaded&)> poses;         // the file's own conditions
};

// GoogleTest finds this function through the argument's type and uses it to print the parameter;
// without it a failing test would show the row's raw bytes.
void PrintTo(const SceneRow& row, std::ostream* os) { *os << row.file << " (" << row.usedBy << ")"; }

// A parameterised test's name from its file name: letters and digits kept,
// everything else '_'.
std::string testNameOf(const char* file) {
  // GoogleTest takes only letters, digits and underscores in a parameterised name, and the names
  // within one instantiation must differ. "promotion/loadingSc.csb" becomes
  // "promotion_loadingSc_csb"; two names that differ only in punctuation would collide.
  std::string name;
  // The cast matters because isalnum is undefined for a negative char.
  for (const char* c = file; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// --- helpers for the pose conditions -----------------------------------------

// Whether a node's box (in design space) lies wholly off the screen.
bool offScreen(Node* n) {
  // The comparisons are strict, so a box that merely touches an edge, with maxX at 0 for example,
  // does not count as off. A box straddling an edge is neither off nor on the screen, so this is
  // not the opposite of onScreen.
  const Rect r = n->worldBoundingBox();
  return r.maxX() < kScreen.minX() || r.minX() > kScreen.maxX() || r.maxY() < kScreen.minY() ||
         r.minY() > kScreen.maxY();
}
// Whether it lies wholly on the screen.
bool onScreen(Node* n) {
  // The edges count as inside: a box from 0 to 960 is still on the screen.
  const Rect r = n->worldBoundingBox();
  return r.minX() >= 0 && r.maxX() <= 960 && r.minY() >= 0 && r.maxY() <= 640;
}

// Looks the path up one name at a time, each below the node found before. For "text/yes", end is 4
// and "text" is taken, begin moves to 5 and "yes" follows; then begin is 9, past the size of 8,
// and the loop ends. An empty path is still one lookup, of an empty name, so it does not yield the
// root.
Node* Loaded::at(const std::string& path) const {
  Node* n = root;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find('/', begin);
    if (end == std::string::npos) end = path.size();
    n = SceneFile::child(n, path.substr(begin, end - begin));
    begin = end + 1;
  }
  return n;
}

// Works out how many engine steps the animation needs and runs them. The span in frames divided by
// the frame rate gives seconds, counted at 30 steps each: 60 frames at a rate of 60 make 1 s, so
// 30 steps.
void Loaded::playToEnd(const std::string& name) {
  timeline->play(name, false);
  const auto& a = timeline->animation(name);
  // Two steps are added because the conversion to int drops the fraction; without them the check
  // below could find the timeline still playing.
  const int steps = int((a.last - a.first) / timeline->frameRate() * 30) + 2;
  for (int i = 0; i < steps; ++i) eng::Engine::instance().step(harness::kFrame);
  // A failed ASSERT leaves only playToEnd: the calling pose check goes on with whatever pose was
  // reached.
  ASSERT_FALSE(timeline->playing()) << name;
}

// Both ends are included, so tiles(0, 10) gives eleven names, "exitAd_0" to "exitAd_10".
std::vector<std::string> tiles(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back("exitAd_" + std::to_string(i));
  return names;
}

// The first list arrives as a copy, which is extended and returned, so the caller's own lists stay
// as they were. The names of the first list keep their place in front.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stays non-fatal, so one run reports every path that is wrong, each with the moment given in
// when.
void expectVisible(Loaded& s, const std::vector<std::string>& paths, bool visible, const std::string& when) {
  for (const std::string& p : paths) EXPECT_EQ(s.at(p)->visible(), visible) << p << " " << when;
}

// --- main menu and activity selection: poses of loops and rests ----------------

// Every node's pose below the root, in tree order.
std::vector<float> poseOf(Node* root) {
  // Seven floats per node, the root's own first, then each child followed by its subtree. Two
  // lists taken from one tree therefore line up value by value and can be compared with ==.
  std::vector<float> v;
  // A std::function, because the lambda has to call itself and an auto variable can't be used in
  // its own initialiser.
  std::function<void(Node*)> walk = [&](Node* n) {
    // One value at a time: GCC 12 at -O3 warns falsely (stringop-overflow)
    // about inserting an initializer list here.
    const float pose[] = {n->position().x, n->position().y, n->scaleX(), n->scaleY(), n->rotation(),
                          float(n->opacity()), n->visible() ? 1.0f : 0.0f};
    for (float f : pose) v.push_back(f);
    for (Node* c : n->children()) walk(c);
  };
  walk(root);
  return v;
}
std::vector<float> poseAt(Loaded& s, float frame) {
  // The timeline stays paused at this frame afterwards, so a later check has to set or play the
  // pose it needs.
  s.timeline->gotoFrameAndPause(frame);
  return poseOf(s.root);
}
// A loop ends in the pose it begins with, so it never jumps.
void expectLoops(Loaded& s, const std::string& name) {
  // The floats are compared exactly, so the two end poses must hold the same values, not merely
  // close ones. The order in which the two poses are taken is open, which does no harm: each call
  // moves the timeline itself, and when the check passes the tree is left in the same pose either
  // way.
  const auto& a = s.timeline->animation(name);
  EXPECT_EQ(poseAt(s, float(a.first)), poseAt(s, float(a.last))) << name << " jumps when it loops";
}
// A single play ends in the rest pose of frame 0.
void expectBackAtRest(Loaded& s, const std::string& name) {
  // Frame 0 stands for rest, whatever frame the animation itself starts at.
  EXPECT_EQ(poseAt(s, 0), poseAt(s, float(s.timeline->animation(name).last))) << name << " does not end at rest";
}
// Buttons a child touches: on the screen, apart from each other and from
// the screen's own buttons (given as boxes).
void expectApart(Loaded& s, const std::vector<std::string>& buttons, const std::vector<Rect>& others) {
  // Starting j at i + 1 compares each pair once: five buttons make 4 + 3 + 2 + 1 = 10 comparisons.
  // The boxes are world boxes, so buttons under different parents can be compared.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Node* a = s.at(buttons[i]);
    EXPECT_TRUE(onScreen(a)) << buttons[i];
    for (std::size_t j = i + 1; j < buttons.size(); ++j)
      EXPECT_FALSE(a->worldBoundingBox().intersects(s.at(buttons[j])->worldBoundingBox()))
          << buttons[i] << " overlaps " << buttons[j];
    // These buttons are not part of the scene file, so the caller has to supply their boxes in
    // world coordinates.
    for (const Rect& o : others) EXPECT_FALSE(a->worldBoundingBox().intersects(o)) << buttons[i];
  }
}
// A square of 96 centred on the button: 480 - 48 = 432 and 50 - 48 = 2.
constexpr Rect kMenuSoundButton{432, 2, 96, 96};     // at (480, 50)
constexpr Rect kSelectionSoundButton{752, 2, 96, 96};  // at (800, 50)
// The 110 square gives 900 - 55 = 845 and 50 - 55 = -5, so its box reaches below the screen. It is
// passed only as a box to stay clear of, which expectApart does not test for being on the screen.
constexpr Rect kSelectionHome{845, -5, 110, 110};      // "home.png" at (900, 50)

// --- activity 2, the octopus rescue: helpers ------------------------------------

// "Level2_other1.csb" and "Level2_Octupus.csb" hold the same trees as the
// "Level2" panel and the "octupus" node of "Level2.csb", on which the scene
// runs their timelines: the copies must not drift apart.
void expectSameTree(Node* a, Node* b, const std::string& path) {
  // The counts must match before the loop may index b with a's positions. On a mismatch this level
  // stops, while the levels above go on with their next child. The two starting nodes themselves
  // are not compared, only what lies below them, so their own placement may differ.
  ASSERT_EQ(a->children().size(), b->children().size()) << path;
  for (std::size_t i = 0; i < a->children().size(); ++i) {
    Node* x = a->children()[i];
    Node* y = b->children()[i];
    const std::string p = path + "/" + x->name();
    // Children are paired by their place in the list, so the same nodes in another order fail as
    // well.
    EXPECT_EQ(x->name(), y->name()) << p;
    EXPECT_EQ(x->className(), y->className()) << p;
    EXPECT_EQ(x->position(), y->position()) << p;
    EXPECT_EQ(x->contentSize(), y->contentSize()) << p;
    EXPECT_EQ(x->scaleX(), y->scaleX()) << p;
    EXPECT_EQ(x->visible(), y->visible()) << p;
    EXPECT_EQ(x->opacity(), y->opacity()) << p;
    expectSameTree(x, y, p);
  }
}

// Taken from the world box, so neither the anchor nor the parents' transforms matter. It gives the
// middle of a button whatever point its position refers to.
eng::Vec2 centreOf(Node* n) {
  const Rect r = n->worldBoundingBox();
  return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
}

void expectNear(eng::Vec2 a, eng::Vec2 b, const std::string& what) {
  // Half a unit of play in each direction, wide enough for places written with two decimals.
  EXPECT_NEAR(a.x, b.x, 0.5) << what;
  EXPECT_NEAR(a.y, b.y, 0.5) << what;
}

// A drop as the scene tests it: each box in its own parent's space.
bool meets(Node* tool, Node* target) { return tool->boundingBox().intersects(target->boundingBox()); }

// For "grid" this gives the tray, then "grid/btn1" and "grid/btn1/item" and so on up to button 4:
// 1 + 4 x 2 = 9 paths.
std::vector<std::string> octopusTrayPaths(const std::string& tray) {
  std::vector<std::string> paths = {tray};
  for (int n = 1; n <= 4; ++n) {
    paths.push_back(tray + "/btn" + std::to_string(n));
    paths.push_back(tray + "/btn" + std::to_string(n) + "/item");
  }
  return paths;
}

// The nodes of the second panel, below the panel.
std::vector<std::string> octopusPanelPaths() {
  // Kept without the panel's name, so the same list serves "Level2_other1.csb" as it is and
  // "Level2.csb" after prefixed has added "Level2/".
  std::vector<std::string> paths = join(octopusTrayPaths("grid"),
                                        {"bandageAply", "plantWork", "plantWork/shadow1", "plantWork/shadow2",
                                         "plantWork/plant1", "plantWork/plant2", "tickBtn", "dum1", "dum2",
                                         "itemDrop", "binBack", "doorWorking", "doorWorking/tool1",
                                         "doorWorking/tool2", "doorWorking/tool3", "toolDummy", "rench"});
  for (int i = 1; i <= 5; ++i) paths.push_back("b" + std::to_string(i));
  return paths;
}

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& paths) {
  // The prefix is put in front unchanged, so the caller supplies the slash.
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(prefix + p);
  return out;
}

// --- the scene files ---------------------------------------------------------------

const std::vector<SceneRow>& scenes() {
  // Built on the first call and shared afterwards. GoogleTest needs it to register the tests,
  // before a fixture has set up the engine, so building a row must not load anything; the pose
  // lambdas wait until their test runs.
  static const std::vector<SceneRow> rows = {
      {"promotion/loadingSc.csb", "splash", Placement::Origin,
       {}, {}, {}, {},
       {"loadingAni", "Empty"}, {}, true,
       [](Loaded& s) {
         // "loadingAni" is a loop: its last frame's pose is its first's.
         const auto& a = s.timeline->animation("loadingAni");
         // One list per end of the loop: the first pass fills first, the second fills last. Only
         // the direct children are read, five values each.
         std::vector<float> first, last;
         for (float frame : {float(a.first), float(a.last)}) {
           s.timeline->gotoFrameAndPause(frame);
           std::vector<float>& v = frame == a.first ? first : last;
           for (Node* c : s.root->children()) v.insert(v.end(), {c->position().x, c->position().y, c->scaleX(),
                                                                  c->rotation(), float(c->opacity())});
         }
         EXPECT_EQ(first, last);
         // The loading picture covers the screen.
         bool covered = false;
         // With the root added as it is, a child's box in the root can stand for its box on the
         // screen. The comparison is exact: a picture larger than the screen would not count.
         for (Node* c : s.root->children()) covered |= c->boundingBox() == kScreen;
         EXPECT_TRUE(covered);
       }},
      {"promotion/BigBannerland.csb", "big banner", Placement::Centred,
       {"cross", "white"}, {"white"}, {}, {},
       {"ShowAdd", "Empty"}, {0}, true,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         s.playToEnd("ShowAdd");
         expectVisible(s, {"cross", "white"}, true, "after ShowAdd");
         // The screen moves the close button 90 down; it must then be on screen.
         Node* cross = s.at("cross");
         // The root coincides with the screen, so 90 here is 90 on the screen; in the file the
         // button's lower edge must therefore lie at 90 or higher.
         cross->setPosition(cross->position().x, cross->position().y - 90);
         EXPECT_TRUE(onScreen(cross));
         EXPECT_TRUE(onScreen(s.at("white")));
         // A finger on the middle of the button closes the banner without
         // also opening the promoted game: the middle lies outside the
         // picture, its own and a downloaded 800 x 480 one alike.
         const eng::Vec2 middle = cross->worldBoundingBox().center();
         EXPECT_FALSE(s.at("white")->worldBoundingBox().contains(middle));
         // Centred on the screen, a picture of 800 x 480 starts at (480 - 400, 320 - 240) = (80,
         // 80).
         EXPECT_FALSE((Rect{80, 80, 800, 480}).contains(middle));
         // Closing hides the button at once (a double tap closes once); the
         // picture is still there for the rest of the same touch.
         s.timeline->play("Empty", false);
         // No step runs between play and these two checks, so they see the first pose of "Empty"
         // as play itself applies it.
         expectVisible(s, {"cross"}, false, "at the start of Empty");
         expectVisible(s, {"white"}, true, "at the start of Empty");
         s.playToEnd("Empty");
         expectVisible(s, {"cross", "white"}, false, "after Empty");
       }},
      {"promotion/moreappPromotionland.csb", "more-apps screen", Placement::Centred,
       join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)), tiles(0, 10), {}, {},
       {"showScreen", "nextScreen", "Empty"}, {0}, true,
       [](Loaded& s) {
         // The pages split eleven tiles into 0 to 5 and 6 to 10. The checks go forward, stay, and
         // come back, so neither animation can count on starting from one particular page.
         s.timeline->gotoFrameAndPause(0);
         s.playToEnd("showScreen");
         expectVisible(s, join({"crossbtn", "nextbtn"}, tiles(0, 5)), true, "on the first page");
         expectVisible(s, join({"backbtn"}, tiles(6, 10)), false, "on the first page");
         s.playToEnd("nextScreen");
         expectVisible(s, join({"crossbtn", "backbtn"}, tiles(6, 10)), true, "on the second page");
         expectVisible(s, join({"nextbtn"}, tiles(0, 5)), false, "on the second page");
         s.playToEnd("nextScreen");  // again on the second page: the same page
         expectVisible(s, tiles(6, 10), true, "after a second nextScreen");
         s.playToEnd("showScreen");
         expectVisible(s, tiles(0, 5), true, "back on the first page");
         // The tiles of the second page are hidden at this point and are measured all the same:
         // being hidden does not excuse a place off the screen.
         for (const std::string& t : join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)))
           EXPECT_TRUE(onScreen(s.at(t))) << t;
         s.playToEnd("Empty");
         expectVisible(s, join({"crossbtn", "nextbtn", "backbtn"}, tiles(0, 10)), false, "after Empty");
       }},
      {"exitMenu.csb", "exit menu", Placement::Centred,
       {"text", "text/yes", "text/no"}, {}, {}, {},
       {"exitIn", "exitOut"}, {0}, true,
       [](Loaded& s) {
         // Only "text" is measured, since yes and no are its children and travel with it.
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("text"))) << "at frame 0";
         s.playToEnd("exitIn");
         EXPECT_TRUE(onScreen(s.at("text"))) << "after exitIn";
         s.playToEnd("exitOut");
         EXPECT_TRUE(offScreen(s.at("text"))) << "after exitOut";
       }},
      {"Armatures/black.csb", "exit menu dimmer", Placement::Centred,
       {}, {}, {}, {},
       {}, {}, true,
       [](Loaded& s) {
         // One child must do the whole job. Unlike the loading picture it may be larger than the
         // screen, hence <= and >= in place of equality, but it has to be visible and not fully
         // transparent or it would dim nothing.
         bool covered = false;
         for (Node* c : s.root->children()) {
           const Rect r = c->worldBoundingBox();
           covered |= r.minX() <= 0 && r.minY() <= 0 && r.maxX() >= 960 && r.maxY() >= 640 && c->visible() &&
                      c->opacity() > 0;
         }
         EXPECT_TRUE(covered);
       }},
      {"levelUpMenu_0.csb", "level-up menu", Placement::Centred,
       {"replay", "home", "next_btn", "capture", "popup", "popup/Text", "heart0", "heart1", "star"},
       {"popup/Text"}, {"heart0", "heart1", "star"}, {},
       {"ToyRewardGiven", "TextAni"}, {}, true,
       [](Loaded& s) {
         // The buttons are checked at the end of the reward animation, where one that is still
         // fading in would show an opacity below 255.
         s.playToEnd("ToyRewardGiven");
         for (const char* b : {"replay", "home", "next_btn", "capture"}) {
           EXPECT_TRUE(s.at(b)->visible()) << b;
           EXPECT_TRUE(onScreen(s.at(b))) << b;
           EXPECT_EQ(s.at(b)->opacity(), 255) << b;
         }
         // The last activity hides the next button and the camera and gives
         // the text another picture; the animations must not undo that.
         for (const char* b : {"next_btn", "capture"}) {
           // Both properties are set because an animation could bring a button back through either
           // one; the loop below must leave the two alone.
           s.at(b)->setVisible(false);
           s.at(b)->setScale(0);
         }
         // The row lists "popup/Text" among its pictures, and the cast relies on that.
         static_cast<eng::Picture*>(s.at("popup/Text"))->setPicture("levelUp/text2.png");
         s.timeline->play("TextAni", true);
         // 150 steps are 5 s at the 30 steps per second that playToEnd counts with. The animation
         // is looping, so it has no end to wait for.
         for (int i = 0; i < 150; ++i) eng::Engine::instance().step(harness::kFrame);
         for (const char* b : {"next_btn", "capture"}) {
           EXPECT_FALSE(s.at(b)->visible()) << b;
           EXPECT_EQ(s.at(b)->scale(), 0) << b;
         }
         EXPECT_EQ(static_cast<eng::Picture*>(s.at("popup/Text"))->file(), "levelUp/text2.png");
       }},
      {"snapShot.csb", "snapshot popup", Placement::Origin,
       {"frame", "frame/pic", "frame/save", "frame/cross"}, {"frame/pic"}, {}, {},
       {"snap", "snapOut"}, {0}, true,
       [](Loaded& s) {
         // At rest (as loaded: the ship-repair scene plays nothing) and at
         // frame 0 the frame lies off screen.
         EXPECT_TRUE(offScreen(s.at("frame"))) << "as loaded";
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("frame"))) << "at frame 0";
         // The three parts hang on "frame", so moving that one node carries them all in and out
         // again.
         s.playToEnd("snap");
         for (const char* n : {"frame/save", "frame/cross", "frame/pic"}) EXPECT_TRUE(onScreen(s.at(n))) << n;
         s.playToEnd("snapOut");
         EXPECT_TRUE(offScreen(s.at("frame"))) << "after snapOut";
       }},
      // --- dress-up scene -----------------------------------------------------------
      {"DressUp.csb", "dress-up scene", Placement::Centred,
       {"backBg", "HandPointerBg", "EatingBg", "letterBg", "letterBg/pen", "Fish1", "Fish2", "Fish3", "Fish4",
        "ButtonBg1", "ButtonBg2", "ButtonBg1/btn0", "ButtonBg1/btn1", "ButtonBg1/btn2", "ButtonBg1/btn3",
        "ButtonBg2/btn4", "ButtonBg2/btn5", "ButtonBg2/btn6", "GirlBtn1", "GirlBtn2", "grid", "grid/girdbtn1",
        "grid/girdbtn2", "donebtn", "moreGame", "itemMove", "applyitem0", "applyitem1", "applyitem2", "applyitem3",
        "applyitem4", "applyitem5", "applyitem6", "EatingBg/item0", "EatingBg/item1", "EatingBg/item2",
        "EatingBg/item3", "EatingBg/item4", "EatingBg/item5", "EatingBg/item6", "EatingBg/dummy0",
        "EatingBg/dummy1", "EatingBg/dummy2"},
       {"itemMove"}, {}, {},
       {"ButtonOut", "FishComeMore", "EatingTableCome"}, {0}, true,
       [](Loaded& s) {
         using dressup::apart;
         // Sets the pose the scene pauses at, so the next checks describe what a child can't see
         // before anything has been played.
         s.timeline->gotoFrameAndPause(0);
         // The scene shows these itself; the letter fades in from nothing.
         EXPECT_FALSE(s.at("grid")->visible());
         EXPECT_FALSE(s.at("donebtn")->visible());
         EXPECT_FALSE(s.at("itemMove")->visible());
         EXPECT_EQ(s.at("letterBg")->opacity(), 0);
         // Spaces the scene point is tested in without conversion.
         for (const char* n : {"letterBg", "HandPointerBg", "backBg"})
           EXPECT_EQ(s.at(n)->toWorld({100, 200}), (eng::Vec2{100, 200})) << n;
         // Every worn and tail picture is a picture, each drop target lies on
         // the part it dresses, and none lies under the tray where a picked
         // picture starts.
         Node* tray = s.at("grid");
         // Three boxes of 90 x 90, the size of the small pictures, around the tray's slots. Each
         // centre is given in the tray's space and turned into a world point, then 45 is taken off
         // on both axes to get the corner. The slots lie 114.08 apart, so the boxes do not
         // overlap.
         std::vector<Rect> slots;
         for (float y : {349.77f, 235.69f, 121.61f}) {
           const eng::Vec2 c = tray->toWorld({59.43f, y});
           slots.push_back({c.x - 45, c.y - 45, 90, 90});
         }
         // Category c ties several things together by number: the chain to the worn picture, the
         // drop target "applyitem" + c and, in the hand's file, the animation "HandAni" + c.
         for (std::size_t c = 0; c < dressup::wornChains().size(); ++c) {
           Node* worn = dressup::follow(s.root, dressup::wornChains()[c]);
           EXPECT_NE(dynamic_cast<eng::Picture*>(worn), nullptr) << c;
           const Rect target = s.at("applyitem" + std::to_string(c))->worldBoundingBox();
           // An overlap is enough here: the target need not cover the whole worn picture.
           EXPECT_TRUE(target.intersects(worn->worldBoundingBox())) << "category " << c;
           for (const Rect& slot : slots) EXPECT_FALSE(target.intersects(slot)) << "category " << c;
         }
         // The tail chains start at this bone and not at the root, so it is looked up once for all
         // of them.
         Node* lower = SceneFile::childAt(s.at("Fish1"), {"centerBone", "bodyBone", "lowerDressBone"});
         for (const auto& chain : dressup::tailChains())
           EXPECT_NE(dynamic_cast<eng::Picture*>(dressup::follow(lower, chain)), nullptr) << chain.back();
         // The page buttons stay clear of the category buttons, the done
         // button, the panel buttons and more games (they react hidden too).
         for (const char* b : {"grid/girdbtn1", "grid/girdbtn2"})
           for (const char* other : {"ButtonBg1/btn0", "donebtn", "GirlBtn1", "GirlBtn2", "moreGame"})
             EXPECT_TRUE(apart(s.at(b), s.at(other))) << b << " " << other;

         // At the table: its space is the screen's, each mouth lies on its
         // eater, and the foods rest on screen, clear of the mouths, the
         // page buttons and the home and camera buttons.
         s.playToEnd("FishComeMore");
         // Both arrivals have to be over before boxes are compared; until then the measured places
         // would not be the ones the child sees at the table.
         s.playToEnd("EatingTableCome");
         EXPECT_EQ(s.at("EatingBg")->toWorld({100, 200}), (eng::Vec2{100, 200}));
         // EXPECT_FALSE around apart asks for an overlap of mouth target and eater. Target 0
         // belongs to the face of Fish1, target 1 to the lipstick of Fish2 and target 2 to the
         // body of Fish3.
         EXPECT_FALSE(apart(s.at("EatingBg/dummy0"), SceneFile::childAt(s.at("Fish1"), {"centerBone", "faceBone", "face"})));
         EXPECT_FALSE(apart(s.at("EatingBg/dummy1"), SceneFile::childAt(s.at("Fish2"), {"centerBone", "faceBone", "lipstick"})));
         EXPECT_FALSE(apart(s.at("EatingBg/dummy2"), SceneFile::childAt(s.at("Fish3"), {"centerBone", "bodyBone", "body"})));
         // Each of the seven foods is held against five other boxes. Two of them are the page
         // buttons, so a finger on a food can't turn the page as well.
         for (int f = 0; f < 7; ++f) {
           Node* food = s.at("EatingBg/item" + std::to_string(f));
           EXPECT_TRUE(onScreen(food)) << f;
           EXPECT_GT(food->worldBoundingBox().minY(), 95) << f;  // above the home, sound and camera buttons
           for (const char* other : {"EatingBg/dummy0", "EatingBg/dummy1", "EatingBg/dummy2", "grid/girdbtn1", "grid/girdbtn2"})
             EXPECT_TRUE(apart(food, s.at(other))) << f << " " << other;
         }
         // The pen, where it waits for each stroke, is clear of the page buttons and done.
         Timeline* letter = SceneFile::loadTimeline("DressUpletterWritiing.csb");
         // The letter's own timeline runs on the letter node of the full scene. playToEnd drives
         // only s.timeline, so the steps are given by hand: 30 of them, or 1 s.
         s.at("letterBg")->runAction(letter);
         letter->play("PenComing", false);
         for (int i = 0; i < 30; ++i) eng::Engine::instance().step(harness::kFrame);
         EXPECT_TRUE(onScreen(s.at("letterBg/pen")));
         for (const char* other : {"grid/girdbtn1", "grid/girdbtn2", "donebtn"})
           EXPECT_TRUE(apart(s.at("letterBg/pen"), s.at(other))) << other;
         // Done, the mermaid and her friend's panel buttons go off the top.
         s.playToEnd("ButtonOut");
         for (const char* b : {"GirlBtn1", "GirlBtn2"}) EXPECT_TRUE(offScreen(s.at(b))) << b;
       }},
      {"DressUpFish1.csb", "dress-up mermaid", Placement::Origin,
       {}, {}, {}, {},
       {"Breathing", "swim", "talk"}, {0}, false,
       [](Loaded&) { dressup::expectTreeOfScene("DressUpFish1.csb", "Fish1"); }},
      {"DressUpFish2.csb", "dress-up mermaid's friend", Placement::Origin,
       {}, {}, {}, {{"centerBone", "faceBone", "eyelashes"}, {"centerBone", "faceBone", "lensBone", "lens"},
                    {"centerBone", "faceBone", "lipstick"}},
       {"Breathing", "ani1"}, {0}, false,
       [](Loaded&) { dressup::expectTreeOfScene("DressUpFish2.csb", "Fish2"); }},
      {"DressUpFish3.csb", "dress-up green fish", Placement::Origin,
       {}, {}, {}, {{"centerBone", "bodyBone", "body"}},
       {"Breathing"}, {0}, false,
       [](Loaded&) { dressup::expectTreeOfScene("DressUpFish3.csb", "Fish3"); }},
      {"DressUpFish4.csb", "dress-up purple fish", Placement::Origin,
       {}, {}, {}, {{"centerBone", "bodyBone", "body"}},
       {"Breathing"}, {0}, false,
       [](Loaded&) { dressup::expectTreeOfScene("DressUpFish4.csb", "Fish4"); }},
      {"DressUpButtonGirl1.csb", "dress-up panel 1", Placement::Origin,
       {"btn0", "btn1", "btn2", "btn3"}, {}, {}, {},
       {"BUttonComing", "ButtonAni", "ButtonOut"}, {0}, true,
       [](Loaded& s) {
         // Comes first, before an animation moves the tree away from its loaded pose.
         dressup::expectTreeOfScene("DressUpButtonGirl1.csb", "ButtonBg1");
         s.timeline->gotoFrameAndPause(0);
         // The buttons wait outside the screen rather than being tested for invisibility, so it is
         // their place that keeps a finger from reaching them.
         for (const char* b : {"btn0", "btn1", "btn2", "btn3"}) EXPECT_TRUE(offScreen(s.at(b))) << b << " at frame 0";
         s.playToEnd("BUttonComing");
         // A shift or a plain scaling of the panel would change this point.
         EXPECT_EQ(s.root->toWorld({100, 200}), (eng::Vec2{100, 200}));  // its space is the screen's
         for (const char* b : {"btn0", "btn1", "btn2", "btn3"}) EXPECT_TRUE(onScreen(s.at(b))) << b;
         // The space is tested again after "ButtonAni", which must not leave the panel moved or
         // scaled.
         s.playToEnd("ButtonAni");
         EXPECT_EQ(s.root->toWorld({100, 200}), (eng::Vec2{100, 200}));
         s.playToEnd("ButtonOut");
         for (const char* b : {"btn0", "btn1", "btn2", "btn3"}) EXPECT_TRUE(offScreen(s.at(b))) << b << " after ButtonOut";
       }},
      {"DressUpButtonGirl2.csb", "dress-up panel 2", Placement::Origin,
       {"btn4", "btn5", "btn6"}, {}, {}, {},
       {"BUttonComing", "ButtonAni", "ButtonOut"}, {0}, true,
       [](Loaded& s) {
         dressup::expectTreeOfScene("DressUpButtonGirl2.csb", "ButtonBg2");
         s.timeline->gotoFrameAndPause(0);
         // The same way in and out as for panel 1, with three buttons whose numbers continue from
         // 4.
         for (const char* b : {"btn4", "btn5", "btn6"}) EXPECT_TRUE(offScreen(s.at(b))) << b << " at frame 0";
         s.playToEnd("BUttonComing");
         EXPECT_EQ(s.root->toWorld({100, 200}), (eng::Vec2{100, 200}));
         for (const char* b : {"btn4", "btn5", "btn6"}) EXPECT_TRUE(onScreen(s.at(b))) << b;
         s.playToEnd("ButtonOut");
         for (const char* b : {"btn4", "btn5", "btn6"}) EXPECT_TRUE(offScreen(s.at(b))) << b << " after ButtonOut";
       }},
      {"DressUpBackBg.csb", "dress-up background", Placement::Origin,
       {"bg", "light", "light2"}, {"bg"}, {}, {},
       {"lightAni"}, {0}, true,
       [](Loaded& s) {
         dressup::expectTreeOfScene("DressUpBackBg.csb", "backBg");
         // The world box is compared and not the picture's own, so a shifted or scaled root would
         // fail too.
         EXPECT_EQ(s.at("bg")->worldBoundingBox(), kScreen);
       }},
      {"DressupHandindication.csb", "dress-up hand", Placement::Origin,
       {"hand"}, {"hand"}, {}, {},
       {"HandAni0", "HandAni1", "HandAni2", "HandAni3", "HandAni4", "HandAni5", "HandAni6", "HandEmpty0",
        "HandEmpty1", "HandEmpty2", "HandEmpty3", "HandEmpty4", "HandEmpty5", "HandEmpty6"},
       {0}, true,
       [](Loaded& s) {
         dressup::expectTreeOfScene("DressupHandindication.csb", "HandPointerBg");
         s.timeline->gotoFrameAndPause(0);
         EXPECT_FALSE(s.at("hand")->visible()) << "at frame 0";
         Node* scene = SceneFile::loadNode("DressUp.csb");
         // This second scene only supplies the places of the targets and never joins the stage. It
         // is retained because playToEnd steps the engine, and an object nobody holds could be
         // freed in between.
         scene->retain();
         for (int c = 0; c < 7; ++c) {
           const std::string n = std::to_string(c);
           s.playToEnd("HandAni" + n);  // ends on the target of category c
           EXPECT_TRUE(s.at("hand")->visible()) << c;
           // The two places can be compared directly because the hand's container shares the
           // scene's space, as the dress-up row checks for "HandPointerBg".
           EXPECT_EQ(s.at("hand")->position(), SceneFile::child(scene, "applyitem" + n)->position()) << c;
           s.playToEnd("HandEmpty" + n);
           EXPECT_FALSE(s.at("hand")->visible()) << c;
         }
         // Balances the retain above; without it the extra scene would stay alive after the test.
         scene->release();
       }},
      {"DressUpEating.csb", "dress-up table", Placement::Origin,
       {"table", "item0", "item1", "item2", "item3", "item4", "item5", "item6", "dummy0", "dummy1", "dummy2"}, {}, {}, {},
       {"EatingAni0", "EatingAni1", "EatingAni2", "EatingAni3", "EatingAni4", "EatingAni5", "EatingAni6",
        "EatingEmpty0", "EatingEmpty1", "EatingEmpty2", "EatingEmpty3", "EatingEmpty4", "EatingEmpty5",
        "EatingEmpty6", "Eating0", "Eating1", "Eating2", "Eating3", "Eating4", "Eating5", "Eating6"},
       {0}, true,
       [](Loaded& s) {
         dressup::expectTreeOfScene("DressUpEating.csb", "EatingBg");
         // Kept for a comparison at the very end, after three animations for each of the seven
         // foods have run.
         const eng::Vec2 rest = s.at("item3")->position();
         // Foods are carried in order, so while food f is in hand those before it are gone and the
         // rest still lie at full size. With f = 3, items 0 to 2 must be hidden and items 3 to 6
         // visible at scale 1.
         for (int f = 0; f < 7; ++f) {
           const std::string n = std::to_string(f);
           s.playToEnd("EatingAni" + n);
           s.playToEnd("EatingEmpty" + n);
           for (int g = 0; g < 7; ++g) {
             Node* food = s.at("item" + std::to_string(g));
             EXPECT_EQ(food->visible(), g >= f) << "food " << g << " while " << f << " is carried";
             // Scale is only asked of the foods that are still there; an eaten one may end at any
             // scale.
             if (g >= f) {
               EXPECT_EQ(food->scale(), 1) << "food " << g << " while " << f << " is carried";
             }
           }
           s.playToEnd("Eating" + n);
           EXPECT_FALSE(s.at("item" + n)->visible()) << f;
         }
         EXPECT_EQ(s.at("item3")->position(), rest);  // the foods go where the child carries them
       }},
      {"DressUpletterWritiing.csb", "dress-up letter", Placement::Origin,
       {"paper", "pen", "line0", "line1", "line2"}, {"pen"}, {}, {},
       {"PenComing", "PenAni0", "PenAni1", "PenAni2", "PenWriting0", "PenWriting1", "PenWriting2"}, {0}, true,
       [](Loaded& s) {
         dressup::expectTreeOfScene("DressUpletterWritiing.csb", "letterBg");
         // Read as loaded, before the timeline is moved: the letter starts fully transparent.
         EXPECT_EQ(s.root->opacity(), 0);
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("pen"))) << "at frame 0";
         s.playToEnd("PenComing");
         // The place where "PenComing" ends is the reference for all strokes: each hint and each
         // writing has to bring the pen back to exactly this point.
         const eng::Vec2 rest = s.at("pen")->position();
         EXPECT_TRUE(onScreen(s.at("pen")));
         for (int k = 0; k < 3; ++k) {
           s.playToEnd("PenAni" + std::to_string(k));
           EXPECT_EQ(s.at("pen")->position(), rest) << k;
           s.playToEnd("PenWriting" + std::to_string(k));
           EXPECT_EQ(s.at("pen")->position(), rest) << k;
           // The lines are uncovered through their horizontal scale. After stroke k = 1, line0 and
           // line1 stand at 1 and line2 is still at 0.
           for (int j = 0; j < 3; ++j)
             EXPECT_FLOAT_EQ(s.at("line" + std::to_string(j))->scaleX(), j <= k ? 1 : 0) << k << " " << j;
         }
       }},
      // --- main menu and activity selection
      {"MainScene.csb", "main menu", Placement::Origin,
       {"policy", "play", "moreGame", "fishes", "mermaid", "title", "title/text", "rateUs", "fishMain",
        "fishMain/body", "octupus", "octupus/body", "waterAni", "seaHorse", "seaHorse/body",
        "mermaid/centerBone/faceBone/lensBone/lens"},
       {"play", "moreGame", "policy", "rateUs", "title/text"}, {}, {},
       {"fishes", "fishMove"}, {0}, true,
       [](Loaded& s) {
         // The bones are looked up below "mermaid" here, while in "MerMaid.csb" the same chain
         // starts at the root and goes through that row's bones list.
         for (const char* b : {"centerBone", "centerBone/faceBone", "centerBone/faceBone/lensBone"})
           EXPECT_NE(dynamic_cast<eng::Bone*>(s.at(std::string("mermaid/") + b)), nullptr) << b;
         // Frame 0: the school and the mermaid wait off screen; "fishes"
         // brings them in.
         const std::vector<std::string> comers = {"fishes/fish1", "fishes/fish2", "fishes/fish3", "mermaid/tail",
                                                  "mermaid/centerBone/body", "mermaid/centerBone/faceBone/face"};
         s.timeline->gotoFrameAndPause(0);
         for (const std::string& n : comers) EXPECT_TRUE(offScreen(s.at(n))) << n << " at frame 0";
         // The same nodes are measured before and after, which shows that this one animation
         // carries both the school and the mermaid.
         s.playToEnd("fishes");
         for (const std::string& n : comers) EXPECT_TRUE(onScreen(s.at(n))) << n << " after fishes";
         expectLoops(s, "fishMove");
         expectApart(s, {"play", "moreGame", "policy", "rateUs", "title"}, {kMenuSoundButton});
         // The pupil rests inside the eye.
         Node* eye = s.at("mermaid/centerBone/faceBone/lensBone/eye");
         Node* lens = s.at("mermaid/centerBone/faceBone/lensBone/lens");
         // Only the pupil's centre has to be inside; its rim may stick out of the eye's box.
         EXPECT_TRUE(eye->worldBoundingBox().contains(lens->worldBoundingBox().center()));
       }},
      {"Play.csb", "main menu play button", Placement::Origin,
       {}, {}, {}, {},
       {"playIn", "play", "outGoing"}, {0}, false,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         // At scale 0 the button has no area to touch until "playIn" has run.
         EXPECT_EQ(s.root->scale(), 0) << "at frame 0";
         s.playToEnd("playIn");
         EXPECT_EQ(s.root->scale(), 1) << "after playIn";
         expectLoops(s, "play");
         // The bounce leaves the button where the menu puts it.
         EXPECT_EQ(s.root->position(), (eng::Vec2{480, 290}));
         // Shrinks the button to nothing again, the same state as at frame 0.
         s.playToEnd("outGoing");
         EXPECT_EQ(s.root->scale(), 0) << "after outGoing";
       }},
      {"moreGames.csb", "main menu more-games button", Placement::Origin,
       {}, {}, {}, {},
       {"moreGames"}, {0}, false,
       [](Loaded& s) {
         expectLoops(s, "moreGames");
         EXPECT_EQ(poseAt(s, 0), poseOf(s.root));  // frame 0 is the file's own pose
       }},
      {"mainFish.csb", "main menu fish school", Placement::Origin,
       {"fish1", "fish2", "fish3"}, {"fish1", "fish2", "fish3"}, {}, {},
       {"fishAni"}, {}, false,
       [](Loaded& s) { expectLoops(s, "fishAni"); }},
      {"MerMaid.csb", "main menu mermaid", Placement::Origin,
       {"tail", "centerBone/body", "centerBone/faceBone/mouth"}, {"centerBone/faceBone/lensBone/lens"}, {},
       {{"centerBone", "faceBone", "lensBone", "lens"}},
       {"swim", "talk", "Breathing"}, {0}, false,
       [](Loaded& s) {
         // Taken before the timeline first moves the tree, so it is the file's own pose; frame 0
         // must reproduce it without changing anything.
         const std::vector<float> rest = poseOf(s.root);
         EXPECT_EQ(poseAt(s, 0), rest);
         expectLoops(s, "swim");
         expectBackAtRest(s, "talk");
         expectBackAtRest(s, "Breathing");
         // No animation moves the pupil: the screen moves it.
         Node* lens = s.at("centerBone/faceBone/lensBone/lens");
         // Compared again after 20 steps into each animation. A position track on the pupil would
         // overwrite the place the screen gives it while it follows a finger.
         const eng::Vec2 at = lens->position();
         for (const char* a : {"swim", "talk", "Breathing"}) {
           s.timeline->play(a, false);
           for (int i = 0; i < 20; ++i) eng::Engine::instance().step(harness::kFrame);
           EXPECT_EQ(lens->position(), at) << a;
         }
       }},
      {"title.csb", "main menu and selection title", Placement::Origin,
       {"text"}, {"text"}, {}, {},
       {"titleIn", "title", "touchani"}, {0}, false,
       [](Loaded& s) {
         // Placed as both screens place their title node.
         s.root->setAnchor({0.5f, 0.5f});
         // With the anchor in the middle, this point is the centre of the title's box, and the box
         // is what the text is compared with once it has dropped.
         s.root->setPosition(480, 545);
         s.timeline->gotoFrameAndPause(0);
         EXPECT_TRUE(offScreen(s.at("text"))) << "the title hangs above the screen at frame 0";
         s.playToEnd("titleIn");
         // Whole boxes are compared: the text has to land with the size of the root's box, not
         // just at its place.
         EXPECT_EQ(s.at("text")->worldBoundingBox(), s.root->worldBoundingBox()) << "dropped onto its box";
         expectLoops(s, "title");
         // The loop check leaves the timeline on one end of "title", and both ends hold the same
         // pose, so this is the rest "touchani" has to return to.
         const std::vector<float> landed = poseOf(s.root);
         s.playToEnd("touchani");
         EXPECT_EQ(poseOf(s.root), landed);
       }},
      {"Fish1_B.csb", "main menu big fish", Placement::Origin,
       {"body"}, {"body"}, {}, {},
       {"Breathing", "ani1"}, {0}, false,
       [](Loaded& s) {
         // These are single plays and not loops. Each must end in the pose of frame 0, so that
         // either one can follow the other without a jump.
         expectBackAtRest(s, "Breathing");
         expectBackAtRest(s, "ani1");
       }},
      {"Fish4.csb", "octopus of the main menu and the selection", Placement::Origin,
       {"body"}, {"body"}, {}, {},
       {"Breathing"}, {}, false,
       [](Loaded& s) { expectLoops(s, "Breathing"); }},
      {"mainWater.csb", "main menu water", Placement::Origin,
       {"wave1", "wave2"}, {}, {}, {},
       {"ani"}, {}, false,
       [](Loaded& s) { expectLoops(s, "ani"); }},
      {"Fish2.csb", "main menu seahorse", Placement::Origin,
       {"body"}, {"body"}, {}, {},
       {"Ani1"}, {0}, false,
       [](Loaded& s) { expectLoops(s, "Ani1"); }},
      {"rateusland.csb", "main menu rate dialog", Placement::Centred,
       {"yes", "no", "panel"}, {"yes", "no"}, {}, {},
       {"rateusShow", "rateusout"}, {0}, true,
       [](Loaded& s) {
         s.timeline->gotoFrameAndPause(0);
         // All three parts are out of reach by their place, before the dialog is shown and again
         // after "rateusout".
         for (const char* n : {"yes", "no", "panel"}) EXPECT_TRUE(offScreen(s.at(n))) << n << " at frame 0";
         s.playToEnd("rateusShow");
         expectApart(s, {"yes", "no"}, {kMenuSoundButton});
         // The middle of each button decides here; its edges may reach over the panel's.
         for (const char* n : {"yes", "no"})
           EXPECT_TRUE(s.at("panel")->worldBoundingBox().contains(s.at(n)->worldBoundingBox().center())) << n;
         s.playToEnd("rateusout");
         for (const char* n : {"yes", "no", "panel"}) EXPECT_TRUE(offScreen(s.at(n))) << n << " after rateusout";
       }},
      {"Selection.csb", "activity selection", Placement::Origin,
       {"bg", "moreApps", "btn1", "btn2", "btn3", "btn4", "title", "title/text", "mermaid", "octupus",
        "octupus/body"},
       {"moreApps", "btn1", "btn2", "btn3", "btn4"}, {}, {},
       {}, {0}, true,
       [](Loaded& s) {
         // The selection screen pauses this timeline at frame 0 and never plays it, so this one
         // pose has to satisfy every layout rule.
         s.timeline->gotoFrameAndPause(0);
         expectApart(s, {"moreApps", "btn1", "btn2", "btn3", "btn4", "title"},
                     {kSelectionSoundButton, kSelectionHome});
         for (const char* n : {"mermaid", "octupus"})
           for (Node* c : s.at(n)->children()) EXPECT_TRUE(onScreen(c)) << n << "/" << c->name();
       }},
      {"SelectionClouds.csb", "selection clouds", Placement::Origin,
       {"cloud1", "cloud2", "cloud3"}, {}, {}, {},
       {"cloud"}, {0}, false,
       [](Loaded& s) {
         EXPECT_EQ(poseAt(s, 0), poseOf(s.root));
         expectLoops(s, "cloud");
       }},
      {"Selection_mermaid.csb", "selection mermaid", Placement::Origin,
       {"mouth", "body"}, {}, {}, {},
       {"talk", "Breathing"}, {0}, false,
       [](Loaded& s) {
         EXPECT_EQ(poseAt(s, 0), poseOf(s.root));
         expectBackAtRest(s, "talk");
         expectBackAtRest(s, "Breathing");
       }},
      // --- activity 3, the ship repair
      {"Level3.csb", "ship-repair scene", Placement::Origin,
       [] {
         // Built in a lambda that is called on the spot, since numbered names need loops and the
         // row wants a finished vector.
         std::vector<std::string> n = {"working1", "working2", "working3", "bar", "bar/inner", "btnGrid", "bandage",
                                       "bandage/bandage1", "sringe", "btnpaint", "btnD1", "btnD2", "backFishes",
                                       "moreGame", "grid", "grid/gridBu1", "grid/gridBu2", "selecItem",
                                       "working1/key", "working1/bp", "working1/bpDummy", "working1/fishDummy",
                                       "working1/lock", "working1/fish", "working1/shark", "working2/hammer",
                                       "working2/paintPart", "working2/paintbrush", "working2/ship",
                                       "working2/brushGrid", "working2/brushGrid/gridButn1",
                                       "working2/brushGrid/gridButn2", "working2/flag1", "working2/Sprite_1",
                                       "working2/dummyShip", "working2/handdd1", "working2/handdd2",
                                       "working3/tickBtn", "working3/dummy1", "working3/dummy2", "working3/dummy3"};
         // Only the "item" below each button is listed. Finding "btnGrid/btn3/item" leads through
         // "btnGrid/btn3", so the button is covered as well.
         for (int i = 1; i <= 8; ++i) n.push_back("btnGrid/btn" + std::to_string(i) + "/item");
         for (int i = 1; i <= 6; ++i) n.push_back("working2/brushGrid/br" + std::to_string(i));
         // Adds twelve names: "working2/itemRepair1", "working2/nail1", "working2/hand1" and the
         // same three for 2, 3 and 4.
         for (int i = 1; i <= 4; ++i)
           for (const char* p : {"working2/itemRepair", "working2/nail", "working2/hand"}) n.push_back(p + std::to_string(i));
         for (int i = 1; i <= 3; ++i)
           for (const char* p : {"working3/p", "working3/pp", "working3/ppp"}) n.push_back(p + std::to_string(i));
         return n;
       }(),
       {"selecItem", "working2/ship", "working2/flag1", "working2/Sprite_1"}, {"working2/paintPart"}, {},
       {"gridIn", "sringeIn", "sringeBlink", "sringeMove", "gridOut", "gridOut1", "blink"}, {0, level3::kSyringeFrame},
       true,
       [](Loaded& s) {
         // Local stepping helpers, as Loaded::playToEnd drives only the file's own timeline and
         // this row runs three more.
         auto step = [](int frames) {
           for (int i = 0; i < frames; ++i) eng::Engine::instance().step(harness::kFrame);
         };
         // Uses the same length formula as Loaded::playToEnd, but takes the timeline as an
         // argument and does not check that it has stopped.
         auto playToEnd = [&](Timeline* t, const std::string& name) {
           t->play(name, false);
           const auto& a = t->animation(name);
           step(int((a.last - a.first) / t->frameRate() * 30) + 2);
         };
         // Allows 0.01 for float rounding in places that a timeline sets. Homes that come straight
         // from the file are compared exactly further down.
         auto near = [](Node* n, eng::Vec2 at) {
           return std::abs(n->position().x - at.x) < 0.01f && std::abs(n->position().y - at.y) < 0.01f;
         };
         // The working nodes at the root's origin, unscaled, so that a point of
         // the layer and boxes in different working nodes compare directly.
         for (const char* w : {"working1", "working2", "working3"}) {
           // An offset, scale or turn on one of the three would put its children's boxes in
           // another space than the others', and comparing them directly would give wrong answers.
           Node* n = s.at(w);
           EXPECT_EQ(n->position(), (eng::Vec2{0, 0})) << w;
           EXPECT_EQ(n->anchor(), (eng::Vec2{0, 0})) << w;
           EXPECT_EQ(n->scaleX(), 1) << w;
           EXPECT_EQ(n->scaleY(), 1) << w;
           EXPECT_EQ(n->rotation(), 0) << w;
         }
         // The progress bar starts empty, at zero width.
         EXPECT_EQ(s.at("bar/inner")->scaleX(), 0);
         // The tables and the scene file both hold this place, so a tool that is moved in one has
         // to be moved in the other.
         EXPECT_EQ(s.at("bandage")->position(), level3::kBandageHome);
         EXPECT_EQ(s.at("working2/paintbrush")->position(), level3::kPaintbrushHome);
         // The main timeline: the tray comes in with buttons 1 to 4, "gridOut"
         // brings 5 to 8 on screen, "gridOut1" takes the tray away for good.
         s.timeline->gotoFrameAndPause(0);
         playToEnd(s.timeline, "gridIn");
         for (int i = 1; i <= 4; ++i) EXPECT_TRUE(onScreen(s.at("btnGrid/btn" + std::to_string(i)))) << i;
         // Jumps to the frame at which the syringe rests. Its place there has to agree with the
         // table, or it would jump when the scene uses the table's value.
         s.timeline->gotoFrameAndPause(level3::kSyringeFrame);
         EXPECT_TRUE(near(s.at("sringe"), level3::kSyringeHome));
         playToEnd(s.timeline, "gridOut");
         for (int i = 5; i <= 8; ++i) EXPECT_TRUE(onScreen(s.at("btnGrid/btn" + std::to_string(i)))) << i;
         playToEnd(s.timeline, "gridOut1");
         // From here all eight are gone, including 5 to 8 that "gridOut" has just brought in.
         for (int i = 1; i <= 8; ++i) EXPECT_TRUE(offScreen(s.at("btnGrid/btn" + std::to_string(i)))) << i;
         EXPECT_TRUE(onScreen(s.at("btnpaint")));

         // Each working timeline runs on its node of this file, as the scene
         // runs it; the pick poses put the tool at its rest place and leave
         // the targets where they are.
         Timeline* w[3];
         // w[i] belongs to "working" + (i + 1). Each one is run on its node before it is used, and
         // paused at 0 so that it does not move the tree while another is being stepped.
         for (int i = 0; i < 3; ++i) {
           w[i] = SceneFile::loadTimeline("Level3_Working" + std::to_string(i + 1) + ".csb");
           s.at("working" + std::to_string(i + 1))->runAction(w[i]);
           w[i]->gotoFrameAndPause(0);
         }
         // The comma first moves the timeline to frame 640 and then reads the lock's box. The
         // key's pick-up frame must show the lock with that same box, or the target would jump
         // when the key is picked up.
         const Rect lock = (w[0]->gotoFrameAndPause(640), s.at("working1/lock")->boundingBox());
         w[0]->gotoFrameAndPause(level3::kKeyFrame);
         EXPECT_TRUE(near(s.at("working1/key"), level3::kKeyHome));
         EXPECT_EQ(s.at("working1/lock")->boundingBox(), lock);
         w[0]->gotoFrameAndPause(level3::kStethoscopeFrame);
         EXPECT_TRUE(near(s.at("working1/bp"), level3::kStethoscopeHome));
         // The shark swims in and the cage leaves.
         w[0]->gotoFrameAndPause(w[0]->animation("sharkIn").first);
         // Measured at the animation's first frame and again after its end, so the pair shows that
         // the animation itself brings the shark across the edge. The cage is tested the same way
         // in the other direction.
         EXPECT_TRUE(offScreen(s.at("working1/shark")));
         playToEnd(w[0], "sharkIn");
         EXPECT_TRUE(onScreen(s.at("working1/shark")));
         w[0]->gotoFrameAndPause(w[0]->animation("cageOut").first);
         EXPECT_TRUE(onScreen(s.at("working1/cage")));
         playToEnd(w[0], "cageOut");
         EXPECT_TRUE(offScreen(s.at("working1/cage")));

         // Read before a part, nail or hammer frame is shown and compared again after the loop:
         // the drop area must stay put while the tools are brought out.
         const Rect ship = s.at("working2/dummyShip")->boundingBox();
         // Part, nail and hammer share the index i into the tables, while the nodes count from 1:
         // i = 0 goes with "itemRepair1", "nail1" and "hand1".
         for (int i = 0; i < 4; ++i) {
           w[1]->gotoFrameAndPause(level3::kShipPartFrames[i]);
           EXPECT_TRUE(near(s.at("working2/itemRepair" + std::to_string(i + 1)), level3::kShipPartRest[i])) << i;
           w[1]->gotoFrameAndPause(level3::kNailFrames[i]);
           EXPECT_TRUE(near(s.at("working2/nail" + std::to_string(i + 1)), level3::kNailRest[i])) << i;
           w[1]->gotoFrameAndPause(level3::kHammerFrames[i]);
           EXPECT_TRUE(near(s.at("working2/hammer"), level3::kHammerRest)) << i;
           // The hammer at rest lies on no mark, and no mark on another.
           for (int j = 0; j < 4; ++j) {
             Node* mark = s.at("working2/hand" + std::to_string(j + 1));
             EXPECT_FALSE(s.at("working2/hammer")->boundingBox().intersects(mark->boundingBox())) << j;
             // The mark is not compared with itself, as its box would overlap itself. Every other
             // pair comes up twice over the whole loop, once in each order.
             if (j != i) {
               EXPECT_FALSE(s.at("working2/hand" + std::to_string(i + 1))->boundingBox().intersects(mark->boundingBox()));
             }
           }
         }
         w[1]->gotoFrameAndPause(level3::kPaintbrushFrame);
         EXPECT_TRUE(near(s.at("working2/paintbrush"), level3::kPaintbrushHome));
         EXPECT_EQ(s.at("working2/dummyShip")->boundingBox(), ship);
         // The ship comes in.
         w[1]->gotoFrameAndPause(w[1]->animation("shipIn").first);
         EXPECT_TRUE(offScreen(s.at("working2/shipBody")));
         playToEnd(w[1], "shipIn");
         EXPECT_TRUE(onScreen(s.at("working2/shipBody")));

         for (int set = 0; set < 3; ++set) {
           for (int i = 0; i < 3; ++i) {
             w[2]->gotoFrameAndPause(level3::kPieceSets[set].frames[i]);
             // The name is the set's prefix plus the piece's number, counted from 1. The three
             // pieces of a set are all held against one slot, "dummy" + (set + 1).
             const std::string piece = std::string("working3/") + level3::kPieceSets[set].prefix + std::to_string(i + 1);
             EXPECT_TRUE(near(s.at(piece), level3::kPieceSets[set].rest[i])) << piece;
             // At rest the piece does not already lie on its slot.
             EXPECT_FALSE(s.at(piece)->boundingBox().intersects(
                 s.at("working3/dummy" + std::to_string(set + 1))->boundingBox())) << piece;
           }
         }
         w[2]->gotoFrameAndPause(level3::kPiecesOutFrame);
         EXPECT_TRUE(offScreen(s.at("working3/bench")));
       }},
      {"Level3_Working1.csb", "ship-repair scene, working node 1", Placement::Origin,
       {"fish", "shark", "key", "bp", "bpDummy", "fishDummy", "lock", "cage"}, {}, {}, {},
       {"fish1", "sharkIn", "sharkEnjoy", "cageIn", "cought", "keyIn", "keyBlink", "keyMove", "cageOut", "fishBig",
        "bpIn", "bpBlink", "bpblink", "bpMove", "fishOut"},
       {0, level3::kKeyFrame, level3::kStethoscopeFrame}, true, nullptr},
      {"Level3_Working2.csb", "ship-repair scene, working node 2", Placement::Origin,
       {"shipBody", "ship", "flag1", "Sprite_1", "dummyShip", "hammer", "paintPart", "paintbrush", "brushGrid"}, {}, {},
       {},
       [] {
         std::vector<std::string> a = {"shipIn", "repairIn", "nailIn", "hammerIn", "flagMove", "hand"};
         // Gives names such as "itemBlink1" and "hammerMove4": six kinds for each of four numbers
         // make 24, on top of the six single ones.
         for (int i = 1; i <= 4; ++i)
           for (const char* p : {"itemBlink", "itemMove", "nailBlink", "nailMove", "hammerBlink", "hammerMove"})
             a.push_back(p + std::to_string(i));
         return a;
       }(),
       {0, level3::kShipPartFrames[3], level3::kNailFrames[3], level3::kHammerFrames[3], level3::kPaintbrushFrame}, true,
       nullptr},
      {"Level3_Working3.csb", "ship-repair scene, working node 3", Placement::Origin,
       {"bench", "dummy1", "dummy2", "dummy3", "tickBtn"}, {}, {}, {},
       [] {
         std::vector<std::string> a = {"partsIn1", "partsIn2", "partsIn3", "out"};
         // Six more names for each number, from "p1" and "hand1" to "ppp3" and "handdd3": 18
         // beside the four above.
         for (int i = 1; i <= 3; ++i)
           for (const char* p : {"p", "pp", "ppp", "hand", "handd", "handdd"}) a.push_back(p + std::to_string(i));
         return a;
       }(),
       {0, level3::kPieceSets[2].frames[2], level3::kPiecesOutFrame}, true, nullptr},
      {"Level3_Fish.csb", "ship-repair scene, the fish", Placement::Origin,
       {}, {"centerBone/faceBone/lensBone/lens"}, {}, 
       {{"centerBone", "faceBone", "lensBone", "lens"}, {"centerBone", "faceBone", "lensBone", "eyeMove"},
        {"centerBone", "bodyBone", "rashes"}},
       {"Breathing"}, {0}, false,
       [](Loaded& s) {
         // Breathing leaves the pupil's place and the rash's opacity to the scene.
         Node* lens = s.at("centerBone/faceBone/lensBone/lens");
         Node* rash = s.at("centerBone/bodyBone/rashes");
         const eng::Vec2 rest = lens->position();
         // A value set from outside while the breathing goes on. An opacity track on the rash
         // would replace it as soon as the animation runs.
         rash->setOpacity(40);
         s.timeline->play("Breathing", true);
         // Checked after each step and not only at the end, so a change that the animation later
         // takes back is caught as well.
         for (int i = 0; i < 90; ++i) {
           eng::Engine::instance().step(harness::kFrame);
           EXPECT_EQ(lens->position(), rest);
           EXPECT_EQ(rash->opacity(), 40);
         }
       }},
      {"Level3_Shark.csb", "ship-repair scene, the shark", Placement::Origin,
       {"tail", "fin"}, {}, {}, {}, {"ani1"}, {0}, false, nullptr},
      // --- activity 2, the octopus rescue
      {"Level2.csb", "octopus scene", Placement::Origin,
       join(join(octopusTrayPaths("grid"), {"moreGame", "octupus", "door", "door1", "sringe", "spoon", "syrup",
                                            "bandage", "scessor", "one", "sponLiq1", "dummyBandage", "spoonDummy",
                                            "bar", "bar/inner", "backFishes", "Level2"}),
            prefixed("Level2/", octopusPanelPaths())),
       {"Level2/itemDrop"}, {}, {},
       {"gridIn", "btn1", "btn3", "btn4", "scessorMove", "sringeIn", "sringeBlink", "sringeMove", "syrupIn",
        "syrupBlink", "syrup", "spoonBlink", "spoonMove", "syrupOut", "gridOut"},
       {165, 480, 720, 835, 1020, 1320}, true,
       [](Loaded& s) {
         // The scene tests its layer's point against boxes in the spaces of
         // the root and of the second panel: both sit at the origin as they
         // are. The second panel's name is its own.
         EXPECT_NE(s.root->name(), "Level2");
         // The panel lies inside the root, so both need a neutral transform: an offset on either
         // one would reach the panel's children.
         for (Node* n : {s.root, s.at("Level2")}) {
           EXPECT_EQ(n->position(), eng::Vec2(0, 0)) << n->name();
           EXPECT_EQ(n->anchor(), eng::Vec2(0, 0)) << n->name();
           EXPECT_EQ(n->scaleX(), 1) << n->name();
           EXPECT_EQ(n->scaleY(), 1) << n->name();
           EXPECT_EQ(n->rotation(), 0) << n->name();
         }
         EXPECT_EQ(s.at("Level2")->contentSize(), eng::Size(960, 640));
         EXPECT_NE(dynamic_cast<eng::Bone*>(s.at("octupus/centerBone")), nullptr);
         EXPECT_NE(dynamic_cast<eng::Bone*>(s.at("octupus/centerBone/eyeBroBone")), nullptr);
         s.at("octupus/centerBone/eyeBroBone/lens");
         EXPECT_GE(s.at("octupus/centerBone/rashes")->opacity(), 250) << "the bandage fades it by one per move";
         EXPECT_EQ(s.at("bar/inner")->scaleX(), 0);
         // The fish in the back swim with the timeline of "backFishes.csb".
         eng::Timeline* fishes = SceneFile::loadTimeline("backFishes.csb");
         // Running it here shows that the tracks of the other file find their nodes below this
         // scene's own "backFishes".
         s.at("backFishes")->runAction(fishes);
         fishes->play("move", true);

         s.timeline->gotoFrameAndPause(0);
         for (int n = 1; n <= 4; ++n) EXPECT_TRUE(offScreen(s.at("grid/btn" + std::to_string(n)))) << "at frame 0";
         s.playToEnd("gridIn");
         for (int n = 1; n <= 4; ++n) EXPECT_TRUE(onScreen(s.at("grid/btn" + std::to_string(n)))) << "after gridIn";
         // A released tool goes back to its authored place, which is where
         // the scene's frame for its pick-up shows it (the tray's tools under
         // their buttons), clear of its target.
         struct Rest {
           // The frame of the scene's timeline at which this tool waits to be picked up.
           float frame;
           const char* tool;
           // Where the tool lies at that frame, in the root's space.
           eng::Vec2 home;
           // The node the tool must stay clear of while it waits.
           const char* target;
         };
         for (const Rest& r : {Rest{165, "scessor", {922.93f, 443.84f}, "one"},
                               Rest{835, "syrup", {588.12f, 168.21f}, "sponLiq1"},
                               Rest{1020, "spoon", {743.33f, 150.86f}, "spoonDummy"},
                               Rest{1320, "bandage", {912.49f, 164.36f}, "dummyBandage"}}) {
           s.timeline->gotoFrameAndPause(r.frame);
           expectNear(s.at(r.tool)->position(), r.home, r.tool);
           EXPECT_TRUE(onScreen(s.at(r.tool))) << r.tool;
           // If the boxes met here, a tool let go at its home would count as dropped on its target
           // at once.
           EXPECT_FALSE(meets(s.at(r.tool), s.at(r.target))) << r.tool;
         }
         s.timeline->gotoFrameAndPause(165);
         // The button's middle is compared with the very coordinates used for the tool's home
         // above, so tool and button share one spot.
         expectNear(centreOf(s.at("grid/btn1")), {922.93f, 443.84f}, "the scissors' button");
         expectNear(centreOf(s.at("grid/btn4")), {912.49f, 164.36f}, "the bandage's button");
         s.timeline->gotoFrameAndPause(480);
         EXPECT_TRUE(onScreen(s.at("sringe"))) << "the syringe to tap";
         // The animations do what they are named for.
         s.timeline->gotoFrameAndPause(165);
         s.playToEnd("scessorMove");
         EXPECT_EQ(s.at("one")->opacity(), 0) << "the net is cut away";
         EXPECT_FALSE(s.at("scessor")->visible());
         s.playToEnd("syrup");
         EXPECT_EQ(s.at("sponLiq1")->opacity(), 255) << "the spoon holds the syrup";
         // One frame after the waiting frame 1020 the spoon is already at the mouth, so a pause
         // that misses by a single frame would show it in the wrong place.
         s.timeline->gotoFrameAndPause(1021);
         EXPECT_TRUE(meets(s.at("spoon"), s.at("spoonDummy"))) << "the spoon at the mouth";
         s.playToEnd("syrupOut");
         EXPECT_TRUE(offScreen(s.at("syrup")));
         EXPECT_TRUE(offScreen(s.at("spoon")));
         s.playToEnd("gridOut");
         for (int n = 1; n <= 4; ++n) EXPECT_TRUE(offScreen(s.at("grid/btn" + std::to_string(n)))) << "after gridOut";
       }},
      {"Level2_other1.csb", "octopus scene, second panel", Placement::Origin,
       octopusPanelPaths(), {"itemDrop"}, {}, {},
       {"gridIn", "bandageApply", "binIn", "itemDrop", "binOut", "plantIn", "plant1Move", "plant2Move", "plantOut",
        "doorIn", "hand1", "hand2", "hand3", "tool1", "tool2", "tool3", "toolIn", "toolBlink", "toolMove",
        "doorOut"},
       {730, 840, 945, 1095}, true,
       [](Loaded& s) {
         // The scene is loaded afresh and only its "Level2" part is compared. This runs before
         // anything is played, so both sides are still in their loaded pose.
         expectSameTree(SceneFile::child(SceneFile::loadNode("Level2.csb"), "Level2"), s.root, "Level2");
         s.timeline->gotoFrameAndPause(0);
         for (int n = 1; n <= 4; ++n) EXPECT_TRUE(offScreen(s.at("grid/btn" + std::to_string(n)))) << "at frame 0";
         // One node stands for each later stage: the bin, the plants, the door's tools and the
         // wrench all wait outside until their own animation brings them in.
         for (const char* n : {"binBack", "plantWork/plant1", "doorWorking/tool1", "rench"})
           EXPECT_TRUE(offScreen(s.at(n))) << n << " at frame 0";
         s.playToEnd("gridIn");
         for (int n = 1; n <= 4; ++n) EXPECT_TRUE(onScreen(s.at("grid/btn" + std::to_string(n)))) << "after gridIn";
         // As with the first tray, the tool has to lie on the middle of its button, so both are
         // held against the same point.
         expectNear(centreOf(s.at("grid/btn1")), {908.32f, 449.01f}, "the dressing's button");
         expectNear(s.at("bandageAply")->position(), {908.32f, 449.01f}, "the dressing");
         s.playToEnd("binIn");
         EXPECT_TRUE(onScreen(s.at("binBack")));
         for (int i = 1; i <= 5; ++i) {
           Node* b = s.at("b" + std::to_string(i));
           EXPECT_TRUE(onScreen(b)) << b->name();
           // Each of the five nodes has to start clear of the bin, or it would already count as
           // dropped there.
           EXPECT_FALSE(meets(b, s.at("binBack"))) << b->name();
         }
         s.playToEnd("binOut");
         EXPECT_TRUE(offScreen(s.at("binBack")));
         s.playToEnd("plantIn");
         EXPECT_EQ(s.at("plantWork")->position(), eng::Vec2(0, 0)) << "dragged plants are placed in the layer's space";
         expectNear(s.at("plantWork/plant1")->position(), {317.54f, 214.68f}, "plant 1");
         expectNear(s.at("plantWork/plant2")->position(), {638.65f, 197.29f}, "plant 2");
         // Planted and unplanted differ by this one test: at home neither plant meets its spot,
         // and after its own move animation it does.
         EXPECT_FALSE(meets(s.at("plantWork/plant1"), s.at("dum1")));
         EXPECT_FALSE(meets(s.at("plantWork/plant2"), s.at("dum2")));
         s.playToEnd("plant1Move");
         EXPECT_TRUE(meets(s.at("plantWork/plant1"), s.at("dum1"))) << "plant 1 grows in its spot";
         s.playToEnd("plant2Move");
         EXPECT_TRUE(meets(s.at("plantWork/plant2"), s.at("dum2"))) << "plant 2 grows in its spot";
         s.playToEnd("doorIn");
         EXPECT_EQ(s.at("doorWorking")->position(), eng::Vec2(0, 0)) << "dragged tools are placed in the layer's space";
         // Read with the same k as frames: tool1 waits at frame 730, tool2 at 840 and tool3 at
         // 945.
         const eng::Vec2 homes[3] = {{442.89f, 132.69f}, {495.87f, 130.15f}, {522.25f, 130.15f}};
         const float frames[3] = {730, 840, 945};
         for (int k = 0; k < 3; ++k) {
           Node* tool = s.at("doorWorking/tool" + std::to_string(k + 1));
           s.timeline->gotoFrameAndPause(frames[k]);
           expectNear(tool->position(), homes[k], tool->name());
           EXPECT_TRUE(tool->visible()) << tool->name();
           EXPECT_FALSE(meets(tool, s.at("toolDummy"))) << tool->name();
           // The very next frame already shows the tool at work, so its resting pose and its
           // working pose lie side by side in the timeline.
           s.timeline->gotoFrameAndPause(frames[k] + 1);
           EXPECT_TRUE(meets(tool, s.at("toolDummy"))) << tool->name() << " works at the door";
         }
         // The wrench comes after the three tools and follows the same rule: at its waiting frame
         // it is on the screen and clear of the door's target.
         s.timeline->gotoFrameAndPause(1095);
         expectNear(s.at("rench")->position(), {556.82f, 227.85f}, "the wrench");
         EXPECT_TRUE(onScreen(s.at("rench")));
         EXPECT_FALSE(meets(s.at("rench"), s.at("toolDummy")));
         s.playToEnd("toolMove");
         s.playToEnd("doorOut");
         EXPECT_TRUE(offScreen(s.at("doorWorking/toolTray")));
       }},
      {"Level2_Octupus.csb", "octopus scene, the octopus", Placement::Origin,
       {"centerBone", "centerBone/body", "centerBone/eyeBroBone", "centerBone/eyeBroBone/lens", "centerBone/rashes"},
       {}, {}, {{"centerBone", "eyeBroBone", "lens"}, {"centerBone", "rashes"}},
       {"Breathing", "happy"}, {}, false,
       [](Loaded& s) {
         // As with the second panel, the trees are compared while both are still in their loaded
         // pose.
         expectSameTree(SceneFile::child(SceneFile::loadNode("Level2.csb"), "octupus"), s.root, "octupus");
         EXPECT_GE(s.at("centerBone/rashes")->opacity(), 250);
         // Both are loops: each ends in the pose it begins with.
         for (const char* a : {"Breathing", "happy"}) {
           const auto& anim = s.timeline->animation(a);
           s.timeline->gotoFrameAndPause(float(anim.first));
           // Both numbers are read at the first frame and held against those at the last. Only the
           // vertical scale and the turn of the centre bone are compared here, not the whole pose.
           const float scale = s.at("centerBone")->scaleY(), turn = s.at("centerBone")->rotation();
           s.timeline->gotoFrameAndPause(float(anim.last));
           EXPECT_FLOAT_EQ(s.at("centerBone")->scaleY(), scale) << a;
           EXPECT_FLOAT_EQ(s.at("centerBone")->rotation(), turn) << a;
         }
       }},
  };
  return rows;
}

// --- loose files -------------------------------------------------------------------

enum class Kind { Picture, Sound, Particles };

// A file that a screen names directly. The kind decides which branch of the test applies, and the
// size counts only for pictures.
struct FileRow {
  // Borrowed, so the text must outlive the row; freezeFiles keeps the names it builds in a static
  // list for that reason.
  const char* name;
  Kind kind;
  eng::Size size;  // pictures: the size a screen relies on, or {0, 0} for any
};

void PrintTo(const FileRow& row, std::ostream* os) { *os << row.name; }

// Each row becomes one test named after its file, so a name must not appear twice in this table.
const std::vector<FileRow>& files() {
  static const std::vector<FileRow> rows = {
      {"black.png", Kind::Picture, {16, 16}},
      {"home.png", Kind::Picture, {}},
      {"next.png", Kind::Picture, {}},
      {"camera.png", Kind::Picture, {}},
      {"hand-XS.png", Kind::Picture, {}},
      {"soundOn.png", Kind::Picture, {}},
      {"soundOff.png", Kind::Picture, {}},
      {"promotion/Adloading/bg.png", Kind::Picture, {960, 640}},  // covers the screen from (0, 0)
      {"promotion/Adloading/strip.png", Kind::Picture, {}},
      {"promotion/Adloading/bar.png", Kind::Picture, {}},
      {"privecypolicy/white.png", Kind::Picture, {960, 640}},
      {"privecypolicy/backPenal.png", Kind::Picture, {}},
      {"privecypolicy/cross.png", Kind::Picture, {}},
      {"levelUp/text2.png", Kind::Picture, {}},
      {"bg.mp3", Kind::Sound, {}},
      {"sounds/selection.mp3", Kind::Sound, {}},
      {"sounds/congratulation.mp3", Kind::Sound, {}},
      {"sounds/completion.mp3", Kind::Sound, {}},
      {"sounds/camera.mp3", Kind::Sound, {}},
      {"sounds/save.mp3", Kind::Sound, {}},
      {"particles/explosion.plist", Kind::Particles, {}},
      {"particles/moveParticle.plist", Kind::Particles, {}},
      {"particles/playHeart.plist", Kind::Particles, {}},
      {"particles/tinyExp.plist", Kind::Particles, {}},
      {"particles/DressUpEnd.plist", Kind::Particles, {}},
      // --- dress-up scene
      {"sounds/Dressmove.mp3", Kind::Sound, {}},
      {"sounds/PencilSounds.mp3", Kind::Sound, {}},
      {"sounds/eating.mp3", Kind::Sound, {}},
      {"sounds/drinking.mp3", Kind::Sound, {}},
      {"MerMaidDressUp/Applieditem1/Small/1.png", Kind::Picture, {90, 90}},
      // --- main menu and activity selection
      {"privecypolicy/cookiesBg.png", Kind::Picture, {}},
      {"privecypolicy/okbtn.png", Kind::Picture, {}},
      {"sounds/welcome.mp3", Kind::Sound, {}},
      {"welcome.mp3", Kind::Sound, {}},  // through the "sounds" search path
      {"sounds/game-mode-choose.mp3", Kind::Sound, {}},
      // --- activity 3, the ship repair: the pictures and sounds it names by number
      {"Level3/item_0/small/1.png", Kind::Picture, {}},
      {"Level3/item_0/1.png", Kind::Picture, {}},
      {"Level3/item_0/small/2.png", Kind::Picture, {}},
      {"Level3/item_0/2.png", Kind::Picture, {}},
      {"Level3/item_0/small/3.png", Kind::Picture, {}},
      {"Level3/item_0/3.png", Kind::Picture, {}},
      {"Level3/item_0/small/4.png", Kind::Picture, {}},
      {"Level3/item_0/4.png", Kind::Picture, {}},
      {"Level3/item_0/small/5.png", Kind::Picture, {}},
      {"Level3/item_0/5.png", Kind::Picture, {}},
      {"Level3/item_0/small/6.png", Kind::Picture, {}},
      {"Level3/item_0/6.png", Kind::Picture, {}},
      {"Level3/item_1/small/1.png", Kind::Picture, {}},
      {"Level3/item_1/1.png", Kind::Picture, {}},
      {"Level3/item_1/small/2.png", Kind::Picture, {}},
      {"Level3/item_1/2.png", Kind::Picture, {}},
      {"Level3/item_1/small/3.png", Kind::Picture, {}},
      {"Level3/item_1/3.png", Kind::Picture, {}},
      {"Level3/item_1/small/4.png", Kind::Picture, {}},
      {"Level3/item_1/4.png", Kind::Picture, {}},
      {"Level3/item_1/small/5.png", Kind::Picture, {}},
      {"Level3/item_1/5.png", Kind::Picture, {}},
      {"Level3/item_1/small/6.png", Kind::Picture, {}},
      {"Level3/item_1/6.png", Kind::Picture, {}},
      {"ship/1.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"ship/2.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"ship/3.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"ship/4.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"ship/5.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"ship/6.png", Kind::Picture, {480, 260}},  // the size of the ship it paints
      {"sounds/Exp/0.mp3", Kind::Sound, {}},
      {"sounds/Exp/1.mp3", Kind::Sound, {}},
      {"sounds/Exp/2.mp3", Kind::Sound, {}},
      {"sounds/Exp/3.mp3", Kind::Sound, {}},
      {"sounds/Exp/4.mp3", Kind::Sound, {}},
      {"sounds/Exp/5.mp3", Kind::Sound, {}},
      {"sounds/Exp/6.mp3", Kind::Sound, {}},
      {"sounds/Exp/7.mp3", Kind::Sound, {}},
      {"sounds/Exp/8.mp3", Kind::Sound, {}},
      {"sounds/Exp/9.mp3", Kind::Sound, {}},
      {"sounds/Exp/10.mp3", Kind::Sound, {}},
      {"sounds/Exp/11.mp3", Kind::Sound, {}},
      {"sounds/Exp/12.mp3", Kind::Sound, {}},
      {"sounds/dressUp/speaking/1.mp3", Kind::Sound, {}},
      {"sounds/dressUp/speaking/2.mp3", Kind::Sound, {}},
      {"sounds/dressUp/speaking/3.mp3", Kind::Sound, {}},
      {"sounds/dressUp/speaking/4.mp3", Kind::Sound, {}},
      {"sounds/dressUp/speaking/5.mp3", Kind::Sound, {}},
      {"sounds/level1/dirtdone.mp3", Kind::Sound, {}},
      {"sounds/cotton.mp3", Kind::Sound, {}},
      {"sounds/paint-brush.mp3", Kind::Sound, {}},
      {"sounds/stethoscope.mp3", Kind::Sound, {}},
      {"sounds/drag-pieces.mp3", Kind::Sound, {}},
      {"sounds/nails.mp3", Kind::Sound, {}},
      {"sounds/hammer.mp3", Kind::Sound, {}},
      {"sounds/star-particles-2.mp3", Kind::Sound, {}},
      // --- activity 2, the octopus rescue
      {"Level2/1.png", Kind::Picture, {}},
      {"Level2/2.png", Kind::Picture, {}},
      {"Level2/3.png", Kind::Picture, {}},
      {"Level2/4.png", Kind::Picture, {}},
      {"Level2/5.png", Kind::Picture, {}},
      // (the sounds it shares with the first activity are that one's rows)
      {"sounds/scissor.mp3", Kind::Sound, {}},
      {"sounds/drop.mp3", Kind::Sound, {}},
      {"sounds/syrup sound.mp3", Kind::Sound, {}},
  };
  return rows;
}

// Sets up what the checks share: the engine from the harness, the game's search paths and an empty
// running stage, so that actions on nodes added to the stage are stepped.
class ContentCheck : public harness::EngineTest {
 protected:
  void SetUp() override {
    // The base class goes first, so the engine is set up before search paths are added and a stage
    // is run.
    harness::EngineTest::SetUp();
    // The game's search paths, so names without their folder resolve as in
    // the game.
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
      eng::ContentPaths::instance().addSearchPath(p);
    // Stays empty in the checks of loose files and tables; the scene-file check adds its root to
    // it.
    stage_ = eng::Stage::create();
    run(stage_);
  }
  eng::Stage* stage_ = nullptr;
};

// WithParamInterface is mixed in because the fixture already derives from a test class;
// TestWithParam would bring in a second testing::Test.
class SceneFileCheck : public ContentCheck, public ::testing::WithParamInterface<SceneRow> {};

// Runs once per row: names and types first, then animations and frames, then the row's own poses.
// The checks written here are EXPECTs, so one run can report several things that are wrong with a
// file.
TEST_P(SceneFileCheck, HoldsWhatTheScreenUses) {
  const SceneRow& row = GetParam();
  Loaded s{SceneFile::loadNode(row.file), SceneFile::loadTimeline(row.file)};
  // Done before the poses run, because they measure world boxes and those depend on where the root
  // is placed.
  if (row.placement == Placement::Centred) {
    s.root->setPosition(480, 320);
    s.root->setAnchor({0.5f, 0.5f});
  }
  if (row.rootIsScreenSized) {
    EXPECT_EQ(s.root->contentSize(), eng::Size(960, 640));
  }
  for (const std::string& p : row.nodes) EXPECT_NE(s.at(p), nullptr);
  for (const std::string& p : row.pictures) EXPECT_NE(dynamic_cast<eng::Picture*>(s.at(p)), nullptr) << p;
  for (const std::string& p : row.particles) EXPECT_NE(dynamic_cast<eng::Emitter*>(s.at(p)), nullptr) << p;
  for (const auto& chain : row.bones) {
    Node* n = s.root;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      n = SceneFile::child(n, chain[i]);
      // The last link only has to be found. With {"centerBone", "bodyBone", "body"} the first two
      // must be bones, while "body" may be of another kind.
      if (i + 1 < chain.size()) {
        EXPECT_NE(dynamic_cast<eng::Bone*>(n), nullptr) << chain[i] << " is not a bone";
      }
    }
  }
  for (const std::string& a : row.animations) {
    EXPECT_TRUE(s.timeline->hasAnimation(a)) << a;
  }
  // Stays 0 for a file without animations, which then allows only frame 0 as a paused frame.
  int lastFrame = 0;
  for (const std::string& a : s.timeline->animationNames()) lastFrame = std::max(lastFrame, s.timeline->animation(a).last);
  for (int f : row.pausedFrames) EXPECT_LE(f, lastFrame) << "paused frame " << f << " lies past every animation";

  // The order counts: the root goes on the stage, the timeline is run on it, and only then do the
  // poses play animations and step the engine.
  stage_->addChild(s.root);
  s.root->runAction(s.timeline);  // every track finds its node
  if (row.poses) row.poses(s);
}

// ValuesIn copies the rows, and the lambda turns each file name into the last part of its test's
// name.
INSTANTIATE_TEST_SUITE_P(Shared, SceneFileCheck, ::testing::ValuesIn(scenes()),
                         [](const ::testing::TestParamInfo<SceneRow>& info) { return testNameOf(info.param.file); });

class LooseFileCheck : public ContentCheck, public ::testing::WithParamInterface<FileRow> {};

TEST_P(LooseFileCheck, ExistsAndIsUsable) {
  const FileRow& row = GetParam();
  eng::ContentPaths& paths = eng::ContentPaths::instance();
  // Fatal, since reading or decoding a file that was not found would only add follow-up failures.
  ASSERT_TRUE(paths.exists(row.name)) << row.name;
  switch (row.kind) {
    case Kind::Picture: {
      auto image = eng::ImageCache::instance().get(row.name);
      // Fatal as well, because the size is read from the image next.
      ASSERT_NE(image, nullptr) << row.name;
      // A width of 0 means that any size will do, so only rows that give a size are compared.
      if (row.size.width > 0) {
        EXPECT_EQ(image->size(), row.size) << row.name;
      }
      break;
    }
    case Kind::Sound: {
      // The mixer reads WAV data whatever the file's name says.
      std::string data;
      ASSERT_TRUE(paths.readFile(row.name, data));
      // A plain WAV header takes 44 bytes, so anything longer has at least some sound data behind
      // it.
      ASSERT_GT(data.size(), 44u);
      // The file starts with "RIFF", then come four bytes of length, then "WAVE" from byte 8.
      EXPECT_EQ(data.substr(0, 4), "RIFF");
      EXPECT_EQ(data.substr(8, 4), "WAVE");
      break;
    }
    case Kind::Particles: {
      std::string text, error;
      ASSERT_TRUE(paths.readFile(row.name, text));
      eng::EmitterConfig config;
      // Parsed directly first, as that yields the reason for a failure and the list of capped
      // values.
      EXPECT_TRUE(eng::Emitter::parse(text, config, error)) << row.name << ": " << error;
      // A size past the cap would be drawn smaller than the file says.
      for (const std::string& note : config.capped) ADD_FAILURE() << row.name << ": " << note;
      // Then created by name, the way the selection screen makes its trail.
      EXPECT_NE(eng::Emitter::create(row.name), nullptr);
      break;
    }
  }
}

// The generator's own tables: every picture is in the root at the size its
// line gives, and every sound is a WAV tune of its own.
std::vector<std::vector<std::string>> tableLines(const std::string& file) {
  // Reads the table from the source tree, whose path the build supplies, and not through the
  // search paths. If the file can't be opened no line is read and the list comes back empty.
  std::ifstream in(std::string(CORAL_SOURCE_DIR) + "/content/" + file);
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    // A '#' starts a comment. Without one, find gives npos and substr keeps the whole line. The
    // cut comes before quotes are looked at, so a quoted name can't contain a '#'.
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string s; words >> std::quoted(s);) w.push_back(s);  // a quoted name may hold spaces
    // Blank lines and pure comments leave no words and are dropped, so each entry that is returned
    // has at least a first word.
    if (!w.empty()) lines.push_back(w);
  }
  return lines;
}

TEST_F(ContentCheck, GeneratedPicturesHaveTheirTableSizes) {
  const auto lines = tableLines("pictures.txt");
  // Guards the loop, which would pass without having looked at a single picture if the table came
  // back empty.
  ASSERT_FALSE(lines.empty());
  for (const auto& w : lines) {
    // w[0] is the picture's name, w[1] its width and w[2] its height. The length is checked before
    // they are read; stof throws on a word that does not start with a number.
    ASSERT_GE(w.size(), 6u);
    auto image = eng::ImageCache::instance().get(w[0]);
    ASSERT_NE(image, nullptr) << w[0];
    EXPECT_EQ(image->size(), eng::Size(std::stof(w[1]), std::stof(w[2]))) << w[0];
  }
}

TEST_F(ContentCheck, EverySoundIsAWavTuneOfItsOwn) {
  // The whole sample data serves as the key, so two sounds clash only if they are the same byte
  // for byte.
  std::map<std::string, std::string> seen;  // sound data -> name
  for (const auto& w : tableLines("sounds.txt")) {
    std::string data;
    ASSERT_TRUE(eng::ContentPaths::instance().readFile(w[0], data)) << w[0];
    // The integer division gives 2205, so the file must be longer than 44 + 2205 = 2249 bytes.
    ASSERT_GT(data.size(), 44u + 22050 / 10) << w[0];  // at least a tenth of a second
    EXPECT_EQ(data.substr(0, 4), "RIFF") << w[0];
    EXPECT_EQ(data.substr(8, 4), "WAVE") << w[0];
    // Cut at byte 44, so that a difference in the header alone does not make two sounds count as
    // different.
    const std::string samples = data.substr(44);
    // emplace keeps the first entry when the key is there already and reports false; seen[samples]
    // then names that earlier sound in the message.
    EXPECT_TRUE(seen.emplace(samples, w[0]).second) << w[0] << " sounds like " << seen[samples];
  }
}

// The instance name is the same as for the scene files, which is fine because the two belong to
// different test suites.
INSTANTIATE_TEST_SUITE_P(Shared, LooseFileCheck, ::testing::ValuesIn(files()),
                         [](const ::testing::TestParamInfo<FileRow>& info) { return testNameOf(info.param.name); });

}  // namespace

// The dress-up scene's picture families: every one it can name exists, and
// the pictures that replace each other on one node have one size, so the
// drop targets and the tray keep fitting what they show.
TEST_F(ContentCheck, DressUpPictureFamiliesExistWithOneSizeEach) {
  // Reports a missing picture and returns an empty size instead of stopping, because ASSERT can't
  // be used in a lambda that returns a value. The empty size then also fails a comparison with a
  // picture that exists.
  auto sizeOf = [](const std::string& name) {
    auto image = eng::ImageCache::instance().get(name);
    EXPECT_NE(image, nullptr) << name;
    return image ? image->size() : eng::Size{};
  };
  // Seven categories with six choices each. The small pictures must all be 90 x 90, the box the
  // tray's slots are measured with, and each worn one as large as choice 1 of its category.
  for (int c = 1; c <= 7; ++c) {
    const std::string folder = "MerMaidDressUp/Applieditem" + std::to_string(c) + "/";
    const eng::Size worn = sizeOf(folder + "1.png");
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(sizeOf(folder + "Small/" + std::to_string(n) + ".png"), eng::Size(90, 90)) << c << " " << n;
      EXPECT_EQ(sizeOf(folder + std::to_string(n) + ".png"), worn) << c << " " << n;
    }
  }
  // Piece j is compared across the six tails, with tail 1 as the measure. Different pieces of one
  // tail may differ in size.
  for (int j = 1; j <= 8; ++j) {
    const eng::Size piece = sizeOf("MerMaidDressUp/Tail/1/" + std::to_string(j) + ".png");
    for (int n = 1; n <= 6; ++n)
      EXPECT_EQ(sizeOf("MerMaidDressUp/Tail/" + std::to_string(n) + "/" + std::to_string(j) + ".png"), piece)
          << n << " " << j;
  }
}

// --- the frozen fish scene -----------------------------------------------------------

#include "engine/scenefile/scene_text.h"

namespace {

// The (node path, property) pairs a file's timeline animates.
std::vector<std::pair<std::string, std::string>> tracksOf(const std::string& file) {
  // Reads and parses the scene text directly, because the question is which tracks are written in
  // the file and not what pose a loaded timeline happens to show.
  std::string text, error;
  EXPECT_TRUE(eng::ContentPaths::instance().readFile(file, text)) << file;
  eng::scenetext::SceneDoc doc;
  EXPECT_TRUE(eng::scenetext::parse(text, doc, error)) << file << ": " << error;
  std::vector<std::pair<std::string, std::string>> tracks;
  // The property is stored as its text name, so the lists of owned properties can be written with
  // words such as "visible" and "scale".
  for (const auto& t : doc.timeline.tracks) tracks.emplace_back(t.path, eng::scenetext::propertyName(t.property));
  return tracks;
}

// The scene sets these itself while the file's timeline plays; a track on
// one of them would undo what the scene did ("*" is any property).
void expectNoTrackOn(const std::string& file, const std::vector<std::pair<std::string, std::string>>& owned) {
  // Compares each track with each owned pair. Paths must match whole: {"bar", "*"} does not cover
  // "bar/inner", so a list that means both has to name both.
  for (const auto& [path, property] : tracksOf(file))
    for (const auto& [p, prop] : owned)
      EXPECT_FALSE(path == p && (prop == "*" || prop == property)) << file << ": track " << path << " " << property;
}

// A narrower margin than expectNear, 0.01 in place of 0.5. The place is read in the space of the
// node's parent.
void expectPlace(Node* n, eng::Vec2 want, const std::string& what) {
  EXPECT_NEAR(n->position().x, want.x, 0.01) << what;
  EXPECT_NEAR(n->position().y, want.y, 0.01) << what;
}

// A container the scene tests in mixed spaces: screen-sized at the origin.
void expectScreenContainer(Node* n, const std::string& what) {
  // With position and anchor at zero and both scales at 1, a child's coordinates are also
  // coordinates in the container's parent, so a layer point can be used on them unconverted.
  EXPECT_EQ(n->position(), eng::Vec2(0, 0)) << what;
  EXPECT_EQ(n->anchor(), eng::Vec2(0, 0)) << what;
  EXPECT_EQ(n->scaleX(), 1) << what;
  EXPECT_EQ(n->scaleY(), 1) << what;
  EXPECT_EQ(n->contentSize(), eng::Size(960, 640)) << what;
}

// Both ends are included: numberedNames("grid/btn", 1, 8) gives "grid/btn1" to "grid/btn8". The
// suffix goes behind the number.
std::vector<std::string> numberedNames(const std::string& prefix, int from, int to, const std::string& suffix = "") {
  std::vector<std::string> names;
  for (int i = from; i <= to; ++i) names.push_back(prefix + std::to_string(i) + suffix);
  return names;
}

const std::vector<SceneRow>& freezeScenes() {
  // The lambda runs once, on the first call, and builds the table step by step because some of its
  // rows are made in loops.
  static const std::vector<SceneRow> rows = [] {
    std::vector<SceneRow> r;
    std::vector<std::string> nodes = {
        "moreGame", "mainFish", "bar", "bar/inner", "grid", "tickBtn", "binBack", "brush", "dust", "dustPart",
        "sringe", "bandage", "bandage/bandage1", "dummy", "brushGrid", "homeGrid", "itemDrop", "paintbrush",
        "sweetHome", "backFishes", "warmWater", "warmWater/on", "warmWater/off", "warmWater/bowl", "warmWater/jug",
        "warmWater/jugPart", "stuck5/house", "stuck5/house1", "stuck5/glue", "stuck5/paintPart",
        "stuck5/houseWorking", "stuck5/houseWorking/part1", "stuck5/houseWorking/part2", "stuck5/dum1",
        "stuck5/dum2"};
    // Each button brings its "item" along, so the eight buttons add 16 paths.
    for (const auto& n : numberedNames("grid/btn", 1, 8)) nodes.insert(nodes.end(), {n, n + "/item"});
    for (int i = 1; i <= 5; ++i) nodes.push_back("stuck" + std::to_string(i));
    for (int i = 1; i <= 4; ++i) nodes.push_back("stuck" + std::to_string(i) + "/fish" + std::to_string(i));
    for (const auto& n : numberedNames("b", 1, 6)) nodes.push_back(n);
    for (const auto& n : numberedNames("brushGrid/br", 1, 6)) nodes.push_back(n);
    for (const auto& n : numberedNames("brushGrid/gridBtn", 1, 2)) nodes.push_back(n);
    for (const auto& n : numberedNames("homeGrid/home", 1, 6)) nodes.push_back(n);
    for (const auto& n : numberedNames("homeGrid/homeBtn", 1, 2)) nodes.push_back(n);

    // The main file of the scene. The rows after it are the files whose timelines run on nodes of
    // this one.
    r.push_back({"Level1.csb", "frozen fish scene", Placement::Origin, nodes,
                 {"itemDrop", "paintbrush", "sweetHome", "stuck5/house1"},
                 {"dustPart", "stuck5/paintPart"}, {},
                 {"binIn", "itemDrop", "binOut", "fishesOut", "brushIn", "brushBlink", "gridOut", "fishIn",
                  "sringeIn", "sringeBlink", "sringeApply", "fishout", "hand", "gridGo"},
                 {415, 1165}, true,
                 [](Loaded& s) {
                   // Looked up below "mainFish" here, whereas "Level1_MainFish.csb" has the same
                   // chains directly at its root.
                   for (Node* n : {SceneFile::childAt(s.at("mainFish"), {"centerBone", "bodyBone"}),
                                   SceneFile::childAt(s.at("mainFish"), {"centerBone", "faceBone", "lensBone"})})
                     EXPECT_NE(dynamic_cast<eng::Bone*>(n), nullptr) << n->name() << " is not a bone";
                   SceneFile::childAt(s.at("mainFish"), {"centerBone", "bodyBone", "rashes"});
                   SceneFile::childAt(s.at("mainFish"), {"centerBone", "faceBone", "lensBone", "lens"});
                   // "houseWorking" lies inside "stuck5". As both are neutral, a part two levels
                   // down still has layer coordinates.
                   for (const char* c : {"warmWater", "stuck5", "stuck5/houseWorking", "grid"})
                     expectScreenContainer(s.at(c), c);
                   EXPECT_GE(s.at("dust")->opacity(), 250);
                   EXPECT_EQ(s.at("bar/inner")->scaleX(), 0);
                   // These are places as loaded, read before the timeline is moved. The bowl and
                   // the two house parts are checked again in the rows of their own files with the
                   // same numbers, so the copies can't drift apart unnoticed.
                   expectPlace(s.at("warmWater/bowl"), {471.8f, 338.33f}, "bowl");
                   expectPlace(s.at("paintbrush"), {404.48f, 248.27f}, "paintbrush");
                   expectPlace(s.at("bandage"), {911.05f, 423.26f}, "bandage");
                   expectPlace(s.at("stuck5/houseWorking/part1"), {454.32f, 128.58f}, "part1");
                   expectPlace(s.at("stuck5/houseWorking/part2"), {528.06f, 129.58f}, "part2");
                   // The timelines of the other files find their nodes here.
                   const std::vector<std::pair<const char*, const char*>> runOn = {
                       {"Level1_MainFish.csb", "mainFish"},   {"Level1_WarmWater.csb", "warmWater"},
                       {"Level1_Stuck1.csb", "stuck1"},       {"Level1_Stuck2.csb", "stuck2"},
                       {"Level1_Stuck3.csb", "stuck3"},       {"Level1_Stuck4.csb", "stuck4"},
                       {"Level1_Stuck5.csb", "stuck5"},       {"Level1_Fish1.csb", "stuck1/fish1"},
                       {"Level1_Fish2.csb", "stuck2/fish2"},  {"Level1_Fish3.csb", "stuck3/fish3"},
                       {"Level1_Fish4.csb", "stuck4/fish4"},  {"backFishes.csb", "backFishes"}};
                   // Twelve timelines from other files are run on their nodes in this tree. The
                   // numbered ice blocks each carry a fish with a timeline of its own, one level
                   // further down.
                   for (const auto& [file, node] : runOn) s.at(node)->runAction(SceneFile::loadTimeline(file));

                   s.timeline->gotoFrameAndPause(0);
                   s.playToEnd("brushIn");
                   expectPlace(s.at("brush"), {526.34f, 178.2f}, "brush after brushIn");
                   s.timeline->gotoFrameAndPause(415);
                   // The paused frame has to show the brush exactly where "brushIn" left it, or it
                   // would jump when the timeline is halted there.
                   expectPlace(s.at("brush"), {526.34f, 178.2f}, "brush at frame 415");
                   EXPECT_FALSE(s.at("tipHand")->visible()) << "pointing hand at frame 415";
                   s.playToEnd("gridOut");
                   // "gridOut" swaps the halves of the tray: buttons 5 to 8 come in and 1 to 4
                   // leave. The fifth ends at (911.05, 423.26), the same place as measured for the
                   // bandage above.
                   expectPlace(s.at("grid/btn5"), {911.05f, 423.26f}, "fifth tray button under the bandage");
                   for (const auto& b : numberedNames("grid/btn", 5, 8)) EXPECT_TRUE(onScreen(s.at(b))) << b;
                   for (const auto& b : numberedNames("grid/btn", 1, 4)) EXPECT_TRUE(offScreen(s.at(b))) << b;
                   // Come close, the rash lies on the bandage's target.
                   s.playToEnd("fishIn");
                   // World boxes are compared, because the rash hangs below two bones while the
                   // target lies directly in the root.
                   Node* rash = SceneFile::childAt(s.at("mainFish"), {"centerBone", "bodyBone", "rashes"});
                   EXPECT_TRUE(rash->worldBoundingBox().intersects(s.at("dummy")->worldBoundingBox()));
                   s.timeline->gotoFrameAndPause(1165);
                   EXPECT_FALSE(s.at("tipHand")->visible()) << "pointing hand at frame 1165";

                   // The entries differ in how much they claim. The brush is listed only for
                   // "visible", as "brushIn" has to move it, and the tray buttons only for
                   // "scale", as "gridOut" has to move them.
                   expectNoTrackOn("Level1.csb",
                                   {{"tickBtn", "*"}, {"dust", "*"}, {"bar", "*"}, {"bar/inner", "*"},
                                    {"bandage", "*"}, {"bandage/bandage1", "*"}, {"paintbrush", "*"},
                                    {"sweetHome", "*"}, {"warmWater", "visible"}, {"brushGrid", "*"},
                                    {"homeGrid", "*"}, {"itemDrop", "picture"}, {"brush", "visible"},
                                    {"moreGame", "*"}, {"b1", "*"}, {"b2", "*"}, {"b3", "*"}, {"b4", "*"},
                                    {"b5", "*"}, {"b6", "*"}, {"grid/btn1", "scale"}, {"grid/btn2", "scale"},
                                    {"grid/btn3", "scale"}, {"grid/btn4", "scale"}, {"grid/btn5", "scale"},
                                    {"grid/btn6", "scale"}, {"grid/btn7", "scale"}, {"grid/btn8", "scale"}});
                   // rfind from position 0 returns 0 only if the path starts with "stuck5", so
                   // tracks on the block's children are ruled out together with those on the
                   // block.
                   for (const auto& [path, property] : tracksOf("Level1.csb"))
                     EXPECT_NE(path.rfind("stuck5", 0), 0u) << "Level1.csb tracks " << path << ": ice block 5 has its own timeline";
                 }});
    r.push_back({"Level1_MainFish.csb", "frozen fish scene: the main fish", Placement::Origin,
                 {}, {}, {},
                 {{"centerBone", "bodyBone", "rashes"}, {"centerBone", "faceBone", "lensBone", "lens"}},
                 {"Breathing"}, {}, false,
                 [](Loaded&) {
                   // Breathing may move the bones above the pupil and the rash, but it must have
                   // no track on these two nodes themselves.
                   expectNoTrackOn("Level1_MainFish.csb",
                                   {{"centerBone/faceBone/lensBone/lens", "*"}, {"centerBone/bodyBone/rashes", "*"}});
                 }});
    r.push_back({"Level1_WarmWater.csb", "frozen fish scene: the warm-water panel", Placement::Origin,
                 {"on", "off", "bowl", "jug", "jugPart"}, {}, {}, {},
                 {"bar", "hand1", "out", "bowlMove", "jug1", "jug2", "jug3", "jug4", "jug5"}, {340, 390}, true,
                 [](Loaded& s) {
                   s.timeline->gotoFrameAndPause(0);
                   expectPlace(s.at("bowl"), {471.8f, 338.33f}, "bowl at frame 0");
                   // The bowl has to be at the same place as at frame 0, so going to this frame
                   // puts it back home.
                   s.timeline->gotoFrameAndPause(390);
                   expectPlace(s.at("bowl"), {471.8f, 338.33f}, "bowl at frame 390");
                   // At home the bowl must be clear of "jugPart", or the two would meet before the
                   // bowl is moved at all.
                   EXPECT_FALSE(s.at("bowl")->boundingBox().intersects(s.at("jugPart")->boundingBox()));
                   s.playToEnd("out");
                   expectPlace(s.at("jug"), {679.49f, 307.9f}, "jug after out");
                   // The first three jug animations end where the jug stood before, so each can
                   // follow the last without a jump. Only "jug4" moves it on, to (852.8, 173.39).
                   for (int k = 1; k <= 3; ++k) {
                     s.playToEnd("jug" + std::to_string(k));
                     expectPlace(s.at("jug"), {679.49f, 307.9f}, "jug after jug" + std::to_string(k));
                   }
                   s.playToEnd("jug4");
                   expectPlace(s.at("jug"), {852.8f, 173.39f}, "jug after jug4");
                   // The jug is listed only for "scale", since its own animations have to change
                   // its position.
                   expectNoTrackOn("Level1_WarmWater.csb",
                                   {{".", "*"}, {"on", "*"}, {"off", "*"}, {"jug", "scale"}});
                 }});
    for (int n = 1; n <= 4; ++n) {
      // The file name is filled in at the end. Only the number differs between the four rows, so
      // they share one pose check.
      r.push_back({nullptr, "frozen fish scene: an ice block", Placement::Origin,
                   {"fish" + std::to_string(n), "ice"}, {}, {}, {}, {"ice1"}, {0}, false,
                   [](Loaded& s) {
                     s.timeline->gotoFrameAndPause(0);
                     // Asked first, so that the opacity of 0 at the end shows that the ice went
                     // away and not that it was never there to see.
                     EXPECT_GT(s.at("ice")->opacity(), 0);
                     s.playToEnd("ice1");
                     EXPECT_EQ(s.at("ice")->opacity(), 0) << "melted";
                   }});
    }
    // The fifth block melts with an animation of the same name but holds the house and its tools,
    // so it has a row of its own.
    r.push_back({"Level1_Stuck5.csb", "frozen fish scene: the house", Placement::Origin,
                 {"house", "house1", "glue", "paintPart", "houseWorking", "houseWorking/part1",
                  "houseWorking/part2", "dum1", "dum2"},
                 {"house1"}, {"paintPart"}, {},
                 {"ice1", "houseIn", "glueIn", "glueHand", "glueMove", "hand1", "part1Move", "hand2",
                  "part2Move", "houseOut"},
                 {0, 375, 570, 700}, true,
                 [](Loaded& s) {
                   // The animations are played one after another without rewinding, each from the
                   // state the last one left.
                   s.playToEnd("ice1");
                   EXPECT_EQ(s.at("ice")->opacity(), 0);
                   s.playToEnd("houseIn");
                   s.playToEnd("glueIn");
                   expectPlace(s.at("glue"), {567.38f, 194.95f}, "glue after glueIn");
                   EXPECT_TRUE(s.at("glue")->visible());
                   // Each paused frame is paired with the tool that waits in it. There the
                   // pointing hand has to be gone and the tool in sight.
                   const std::vector<std::pair<int, const char*>> still = {
                       {375, "glue"}, {570, "houseWorking/part1"}, {700, "houseWorking/part2"}};
                   for (const auto& [frame, tool] : still) {
                     s.timeline->gotoFrameAndPause(float(frame));
                     EXPECT_FALSE(s.at("houseHand")->visible()) << "pointing hand at frame " << frame;
                     // visibleInTree is asked instead of visible because the two parts lie inside
                     // "houseWorking", and a hidden parent would hide them too.
                     EXPECT_TRUE(s.at(tool)->visibleInTree()) << tool << " at frame " << frame;
                   }
                   // The same coordinates as in the "Level1.csb" row, this time at the frames
                   // where the parts wait.
                   s.timeline->gotoFrameAndPause(570);
                   expectPlace(s.at("houseWorking/part1"), {454.32f, 128.58f}, "part1 at frame 570");
                   s.timeline->gotoFrameAndPause(700);
                   expectPlace(s.at("houseWorking/part2"), {528.06f, 129.58f}, "part2 at frame 700");
                   // Nothing lands on its nail spot by lying in its place.
                   EXPECT_FALSE(s.at("houseWorking/part2")->boundingBox().intersects(s.at("dum2")->boundingBox()));
                   // Each tool is shown at its own waiting frame before its box is compared, as
                   // another frame may have it somewhere else.
                   s.timeline->gotoFrameAndPause(375);
                   EXPECT_FALSE(s.at("glue")->boundingBox().intersects(s.at("dum1")->boundingBox()));
                   s.timeline->gotoFrameAndPause(570);
                   EXPECT_FALSE(s.at("houseWorking/part1")->boundingBox().intersects(s.at("dum1")->boundingBox()));
                   expectNoTrackOn("Level1_Stuck5.csb", {{"house1", "*"}, {"paintPart", "*"}, {".", "*"}});
                 }});
    // The four fish do not share one animation name: fish 1 has "Ani1" and fish 4 has "ani1",
    // which are different names. Fish n uses entry n - 1.
    const char* fishAnimation[4] = {"Ani1", "Breathing", "Breathing", "ani1"};
    for (int n = 1; n <= 4; ++n) {
      r.push_back({nullptr, "frozen fish scene: a frozen fish", Placement::Origin, {}, {}, {}, {},
                   {fishAnimation[n - 1]}, {0}, false, nullptr});
    }
    // Its name is written out, so the loop that fills in file names passes it by.
    r.push_back({"backFishes.csb", "frozen fish scene: the fish at the back", Placement::Origin, {}, {}, {}, {},
                 {"move"}, {}, false, nullptr});
    // File names of the numbered rows, kept alive with the table.
    static std::vector<std::string> names;
    // All eight names are in place before a pointer to one of them is taken; a later push_back
    // could move the strings and leave the pointers dangling.
    for (int n = 1; n <= 4; ++n) names.push_back("Level1_Stuck" + std::to_string(n) + ".csb");
    for (int n = 1; n <= 4; ++n) names.push_back("Level1_Fish" + std::to_string(n) + ".csb");
    // Counts only the rows without a name. They stand in the same order as names, ice blocks 1 to
    // 4 and then fish 1 to 4: the first takes "Level1_Stuck1.csb" and the fifth
    // "Level1_Fish1.csb". A numbered row added elsewhere would shift the names after it.
    int next = 0;
    for (SceneRow& row : r)
      if (!row.file) row.file = names[std::size_t(next++)].c_str();
    return r;
  }();
  return rows;
}

// A second set of rows for the same test. The prefix keeps its tests apart from those under
// Shared.
INSTANTIATE_TEST_SUITE_P(FrozenFish, SceneFileCheck, ::testing::ValuesIn(freezeScenes()),
                         [](const ::testing::TestParamInfo<SceneRow>& info) { return testNameOf(info.param.file); });

// Returns the rows by value, but most of them hold a pointer into names. That list is static, so
// the pointers stay valid after the rows have been copied into the tests.
std::vector<FileRow> freezeFiles() {
  static std::vector<std::string> names;
  // Filled once only. A second filling would add every name again and could move the strings that
  // earlier rows point to.
  if (names.empty()) {
    // Four pictures for each number from 1 to 6, which makes 24.
    for (int i = 1; i <= 6; ++i) {
      const std::string n = std::to_string(i) + ".png";
      names.insert(names.end(), {"Level1/" + n, "Brushes/" + n, "Brushes/house/" + n, "Brushes/home/" + n});
    }
    // A folder inside the short name is kept: "level1/dirtdone" becomes
    // "sounds/level1/dirtdone.mp3".
    for (const char* s : {"rescueFish", "fire", "heat-liquid", "bin", "item-put-in-bin", "brush-rub-on-floor",
                          "brush_hair", "cotton", "paint-brush", "level1/dirtdone", "colorPaint", "star-particles-2"})
      names.push_back(std::string("sounds/") + s + ".mp3");
  }
  std::vector<FileRow> rows;
  // The kind follows from the path: a name that starts with "sounds/" is a sound, the rest are
  // pictures. Pointers are taken only now that names is complete.
  for (const std::string& n : names)
    rows.push_back({n.c_str(), n.rfind("sounds/", 0) == 0 ? Kind::Sound : Kind::Picture, {}});
  // The particle files are added separately, as the rule above would take them for pictures.
  for (const char* p : {"particles/dust.plist", "particles/paint.plist"}) rows.push_back({p, Kind::Particles, {}});
  return rows;
}

// "sounds/cotton.mp3" is listed in both tables of loose files; under separate prefixes both tests
// can exist.
INSTANTIATE_TEST_SUITE_P(FrozenFish, LooseFileCheck, ::testing::ValuesIn(freezeFiles()),
                         [](const ::testing::TestParamInfo<FileRow>& info) { return testNameOf(info.param.name); });

}  // namespace
