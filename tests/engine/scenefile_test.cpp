// Scene files and timelines: what a loaded tree holds, how timelines pose
// the nodes under the node they run on, and how content faults end.
#include <cmath>
#include <fstream>
#include <string>

#include "engine/base/fault.h"
#include "engine/core/engine.h"
#include "engine/particles/emitter.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/scenefile/scene_file.h"
#include "engine/scenefile/scene_text.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
using eng::SceneFile;
using eng::Timeline;

// A tree with every kind of node and attribute, and a timeline at 30
// frames/s (one frame per 1/30 s step) with:
//   slide 0..30   box/ball x 0 -> 300 linear
//   fade  40..50  box opacity 255 -> 55, quadIn
//   loop  60..90  box/ball x 0 -> 300 back to 0 at 90 (ends where it begins)
//   flip  100..110 box/ball hidden from 105, picture swapped at 105, colour
constexpr const char* kFixture = R"(# fixture
node root size 960 640 tag 7
  node box pos 100 200 anchor 0.5 0.5 size 40 30 scale 2 3 rotation 45 z 2
    picture ball file home.png pos 10 20 opacity 128 color 255 0 0 visible false
  bone centerBone pos 1 2 scale 2 rotation 5
    bone faceBone
      picture lens file next.png
  particles sparks file particles/explosion.plist pos 5 6 z -1

timeline fps 30
  animation slide 0 30
  animation fade 40 50
  animation loop 60 90
  animation flip 100 110
  track box/ball position
    0 0 0
    30 300 0
    60 0 0
    75 300 0
    90 0 0
  track box opacity
    40 255 ease quadIn
    50 55
  track centerBone scale
    100 1 ease linear
    110 3
  track box/ball visible
    100 true
    105 false
  track box/ball picture
    100 home.png
    105 next.png
  track box/ball color
    100 0 0 0
    110 200 100 50
)";

// The tests load a tree and its timeline separately, put the tree on the stage, start the timeline
// with runAction and then choose an animation with play or a frame with gotoFrameAndPause.
// frames(n) moves the game on by n steps of 1/30 s, so at the fixture's 30 frames/s one step is
// one timeline frame, and the expected positions can be worked out from the keyframes.
class SceneFileTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    harness::EngineTest::SetUp();
    // The tests write the same file names again and again, so what was parsed before is dropped
    // first; otherwise a tree from an older text could come back.
    SceneFile::forgetParsedFiles();
    fixture_ = write("fixture.csb", kFixture);
    stage_ = eng::Stage::create();
    run(stage_);
  }

  // The stream is a temporary, so the file is flushed and closed at the end of that statement and
  // can be loaded once the path is returned. Directory and name are joined as they are, so
  // writableDir() has to end in a separator.
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = writableDir() + name;
    std::ofstream(path) << text;
    return path;
  }

  // A fixture tree on the stage with its timeline running on the root.
  Node* loadRunning(Timeline** timeline) {
    Node* root = SceneFile::loadNode(fixture_);
    stage_->addChild(root);
    *timeline = SceneFile::loadTimeline(fixture_);
    // Running ties the tracks to the nodes under root but plays nothing: the tree keeps its loaded
    // pose until the caller uses play or gotoFrameAndPause.
    root->runAction(*timeline);
    return root;
  }

  static Node* ball(Node* root) { return SceneFile::childAt(root, {"box", "ball"}); }

  std::string fixture_;
  eng::Stage* stage_ = nullptr;
};

TEST_F(SceneFileTest, LoadedTreeHoldsEveryAttributeAndKind) {
  Node* root = SceneFile::loadNode(fixture_);
  EXPECT_EQ(root->tag(), 7);
  EXPECT_EQ(root->contentSize(), eng::Size(960, 640));
  // The fixture gives the root no anchor, so this is a plain node's default. The picture further
  // down names none either and gets 0.5 0.5.
  EXPECT_EQ(root->anchor(), eng::Vec2(0, 0));
  EXPECT_EQ(SceneFile::fileOf(root), fixture_);
  // The indexes below need three children, so a wrong count ends the test here.
  ASSERT_EQ(root->children().size(), 3u);
  // Children are ordered by local z-order: sparks (-1), centerBone (0), box (2).
  EXPECT_EQ(root->children()[0]->name(), "sparks");
  EXPECT_EQ(root->children()[2]->name(), "box");

  Node* box = SceneFile::child(root, "box");
  EXPECT_EQ(box->position(), eng::Vec2(100, 200));
  EXPECT_EQ(box->anchor(), eng::Vec2(0.5f, 0.5f));
  EXPECT_EQ(box->contentSize(), eng::Size(40, 30));
  EXPECT_EQ(box->scaleX(), 2);
  EXPECT_EQ(box->scaleY(), 3);
  EXPECT_EQ(box->rotation(), 45);
  EXPECT_EQ(box->localZOrder(), 2);

  // childAt hands back a Node, so the cast is what proves that the file's line made a picture.
  auto* picture = dynamic_cast<eng::Picture*>(ball(root));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->file(), "home.png");
  EXPECT_EQ(picture->contentSize(), eng::Size(110, 110));  // the picture's own size
  EXPECT_EQ(picture->anchor(), eng::Vec2(0.5f, 0.5f));
  EXPECT_EQ(picture->opacity(), 128);
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ(picture->color(), (eng::Color3{255, 0, 0}));
  EXPECT_FALSE(picture->visible());

  // One scale number scales both ways, whatever attribute follows it.
  Node* bone = SceneFile::child(root, "centerBone");
  EXPECT_EQ(bone->scaleX(), 2);
  EXPECT_EQ(bone->scaleY(), 2);
  EXPECT_EQ(bone->rotation(), 5);
  Node* lens = SceneFile::childAt(root, {"centerBone", "faceBone", "lens"});
  EXPECT_NE(dynamic_cast<eng::Bone*>(SceneFile::child(root, "centerBone")), nullptr);
  EXPECT_NE(dynamic_cast<eng::Bone*>(lens->parent()), nullptr);
  EXPECT_EQ(SceneFile::fileOf(lens), fixture_);
  EXPECT_NE(dynamic_cast<eng::Emitter*>(SceneFile::child(root, "sparks")), nullptr);
}

// Both trees come from the same path, so whatever the loader shares between loads must not reach
// the nodes or timelines.
TEST_F(SceneFileTest, TwoLoadsGiveIndependentTreesAndTimelines) {
  Timeline* t1 = nullptr;
  Timeline* t2 = nullptr;
  Node* a = loadRunning(&t1);
  Node* b = loadRunning(&t2);
  ASSERT_NE(a, b);
  ASSERT_NE(t1, t2);
  SceneFile::child(a, "box")->setPosition(1, 1);
  EXPECT_EQ(SceneFile::child(b, "box")->position(), eng::Vec2(100, 200));

  // Ten of slide's 30 frames take x to 300 * 10 / 30 = 100 on a, while t2 runs on b with nothing
  // chosen to play.
  t1->play("slide", false);
  frames(10);
  EXPECT_FLOAT_EQ(ball(a)->position().x, 100);
  EXPECT_FALSE(t2->playing());
  EXPECT_EQ(ball(b)->position(), eng::Vec2(10, 20));  // untouched: nothing played on b
}

TEST_F(SceneFileTest, PlayOnceEndsInTheLastPoseAndStaysThere) {
  Timeline* t = nullptr;
  Node* root = loadRunning(&t);
  int ends = 0;
  t->setEndCallback([&] { ++ends; });
  t->play("slide", false);
  EXPECT_FLOAT_EQ(ball(root)->position().x, 0);  // the first frame's pose at once
  frames(15);
  EXPECT_FLOAT_EQ(ball(root)->position().x, 150);
  frames(15);
  EXPECT_FLOAT_EQ(ball(root)->position().x, 300);
  EXPECT_FALSE(t->playing());
  EXPECT_EQ(ends, 1);
  frames(60);  // stays in the last pose; the callback does not fire again
  EXPECT_FLOAT_EQ(ball(root)->position().x, 300);
  // The frame stops at slide's last one, 30, instead of running on towards the frames of fade.
  EXPECT_FLOAT_EQ(t->currentFrame(), 30);
  EXPECT_EQ(ends, 1);

  t->play("slide", false);  // a second play fires once more
  frames(40);
  EXPECT_EQ(ends, 2);
}

TEST_F(SceneFileTest, EndCallbackCanChainTheNextAnimation) {
  Timeline* t = nullptr;
  Node* root = loadRunning(&t);
  std::vector<std::string> ended;
  t->setEndCallback([&] {
    // While the callback runs, currentAnimation() still names the animation that has just ended.
    ended.push_back(t->currentAnimation());
    // Without the size check fade would start itself again at its own end and never finish.
    if (ended.size() == 1) t->play("fade", false);
  });
  t->play("slide", false);
  frames(30);
  EXPECT_EQ(ended, std::vector<std::string>{"slide"});
  EXPECT_TRUE(t->playing());
  EXPECT_EQ(t->currentAnimation(), "fade");
  // fade goes from 40 to 50 and must be over after exactly ten more steps, so the hand-over inside
  // the callback may not cost a frame.
  frames(10);
  EXPECT_EQ(ended, (std::vector<std::string>{"slide", "fade"}));
  EXPECT_EQ(SceneFile::child(root, "box")->opacity(), 55);
}

TEST_F(SceneFileTest, LoopingPlayWrapsWithoutAJumpOrLostTime) {
  Timeline* t = nullptr;
  Node* root = loadRunning(&t);
  int wraps = 0;
  t->setEndCallback([&] { ++wraps; });
  t->play("loop", true);
  // 30 frames a period; x goes 0 -> 300 -> 0, 20 per frame.
  float last = ball(root)->position().x;
  // 75 steps are two and a half periods: the end callback fires at the wraps, steps 30 and 60, and
  // the run stops at the top, x = 300.
  for (int i = 1; i <= 75; ++i) {
    frames(1);
    const float x = ball(root)->position().x;
    EXPECT_NEAR(std::abs(x - last), 20, 0.01) << "frame " << i;  // no jump at the wraps
    const int inPeriod = i % 30;
    // Step 10 is on the way up, 10 * 20 = 200; step 50 has inPeriod 20 and is on the way down, (30
    // - 20) * 20 = 200.
    EXPECT_NEAR(x, inPeriod <= 15 ? inPeriod * 20 : (30 - inPeriod) * 20, 0.01) << "frame " << i;
    last = x;
  }
  EXPECT_TRUE(t->playing());
  EXPECT_EQ(wraps, 2);
}

TEST_F(SceneFileTest, LoopKeepsItsPeriodWhenStepsDoNotDivideIt) {
  // 60 frames/s stepped at 1/30 s: two frames a step over a 5-frame loop.
  const std::string file = write("odd.csb", R"(node r
  node n
timeline fps 60
  animation spin 0 5
  track n rotation
    0 0
    5 50
)");
  Node* root = SceneFile::loadNode(file);
  stage_->addChild(root);
  Timeline* t = SceneFile::loadTimeline(file);
  root->runAction(t);
  t->play("spin", true);
  // After step 3 six frames have passed, so the loop must stand at frame 1, rotation 10; a wrap
  // that dropped the surplus would show 0. Step 5 lands exactly on the end, 10 % 5 = 0, and must
  // show frame 0, not the last pose of 50.
  for (int step = 1; step <= 12; ++step) {
    frames(1);
    EXPECT_NEAR(SceneFile::child(root, "n")->rotation(), float((2 * step) % 5) * 10, 0.01) << "step " << step;
  }
}

// A pose depends on the frame alone, not on an animation's range: at 45, inside fade, x still runs
// between its keys at 30 and 60, and 200 lies past all the animations.
TEST_F(SceneFileTest, GotoFrameAndPauseShowsThatFramesPose) {
  Timeline* t = nullptr;
  Node* root = loadRunning(&t);
  Node* box = SceneFile::child(root, "box");
  auto* picture = static_cast<eng::Picture*>(ball(root));
  struct Case {
    float frame;
    float x;            // linear position
    int opacity;        // quadIn from 255 to 55 over 40..50
    bool visible;       // hidden from 105
    const char* file;   // swapped at 105
    eng::Color3 color;  // linear over 100..110
  };
  // Frame 104 is 0.4 of the way from 100 to 110, so the colour is 0.4 * (200, 100, 50) = (80, 40,
  // 20). Visibility and picture do not blend: they keep the value of key 100 until 105.
  const Case cases[] = {
      {0, 0, 255, true, "home.png", {0, 0, 0}},      // before the first key: the first key's value
      {15, 150, 255, true, "home.png", {0, 0, 0}},
      {45, 150, 205, true, "home.png", {0, 0, 0}},   // x on its way back; opacity 255 - 200 * 0.5^2
      {104, 0, 55, true, "home.png", {80, 40, 20}},
      {105, 0, 55, false, "next.png", {100, 50, 25}},
      {200, 0, 55, false, "next.png", {200, 100, 50}},  // after the last key: held
  };
  for (const Case& c : cases) {
    t->gotoFrameAndPause(c.frame);
    frames(3);  // paused: the pose does not move on
    SCOPED_TRACE(c.frame);
    EXPECT_FLOAT_EQ(t->currentFrame(), c.frame);
    EXPECT_NEAR(picture->position().x, c.x, 0.01);
    EXPECT_EQ(box->opacity(), c.opacity);
    EXPECT_EQ(picture->visible(), c.visible);
    EXPECT_EQ(picture->file(), c.file);
    EXPECT_EQ(picture->color(), c.color);
  }
  // A one-number scale keyframe (followed by its easing) scales both ways.
  t->gotoFrameAndPause(105);
  // 105 is halfway from the key with 1 to the key with 3, which gives 2.
  EXPECT_FLOAT_EQ(SceneFile::child(root, "centerBone")->scaleX(), 2);
  EXPECT_FLOAT_EQ(SceneFile::child(root, "centerBone")->scaleY(), 2);
}

TEST_F(SceneFileTest, PauseHoldsAndResumeGoesOn) {
  Timeline* t = nullptr;
  Node* root = loadRunning(&t);
  t->play("slide", false);
  frames(10);
  t->pause();
  frames(10);
  EXPECT_FLOAT_EQ(ball(root)->position().x, 100);
  t->resume();
  frames(5);
  // Of the 25 steps so far the pause held ten back, so 15 count: 300 * 15 / 30 = 150.
  EXPECT_FLOAT_EQ(ball(root)->position().x, 150);
  frames(30);
  t->resume();  // a finished play does not start again
  frames(5);
  EXPECT_FALSE(t->playing());
  EXPECT_FLOAT_EQ(ball(root)->position().x, 300);
}

TEST_F(SceneFileTest, TimelineRunOnASubNodeDrivesOnlyTheNodesUnderIt) {
  // The panel file's track "bowl" finds the bowl inside the node it runs on,
  // not the other "bowl" elsewhere in the scene.
  const std::string scene = write("scene.csb", R"(node scene
  node bowl pos 5 5
  node warmWater
    node bowl pos 0 0
)");
  const std::string panel = write("panel.csb", R"(node panel
  node bowl
timeline fps 30
  animation move 0 10
  track bowl position
    0 0 0
    10 100 0
)");
  Node* root = SceneFile::loadNode(scene);
  stage_->addChild(root);
  Node* warm = SceneFile::child(root, "warmWater");
  // Only the timeline is taken from the panel file; its node tree is not loaded, and the track
  // finds its bowl by name under warm.
  Timeline* t = SceneFile::loadTimeline(panel);
  warm->runAction(t);
  t->play("move", false);
  frames(10);
  EXPECT_EQ(SceneFile::child(warm, "bowl")->position(), eng::Vec2(100, 0));
  EXPECT_EQ(SceneFile::child(root, "bowl")->position(), eng::Vec2(5, 5));
}

TEST_F(SceneFileTest, TwoTimelinesOnOneNodeRunSideBySide) {
  // Two timeline files over one tree, each with its own tracks and frame.
  const std::string moves = write("moves.csb", R"(node r
timeline fps 30
  animation slide 0 30
  track box/ball position
    0 0 0
    30 300 0
)");
  const std::string fades = write("fades.csb", R"(node r
timeline fps 30
  animation fade 0 10
  track box opacity
    0 255 ease quadIn
    10 55
)");
  Node* root = SceneFile::loadNode(fixture_);
  stage_->addChild(root);
  Timeline* slide = SceneFile::loadTimeline(moves);
  Timeline* fade = SceneFile::loadTimeline(fades);
  // Both files hold a bare root without a box. That is no fault, because track names are looked up
  // in the tree the timeline runs on, not in the tree of its own file.
  root->runAction(slide);
  root->runAction(fade);
  slide->play("slide", false);
  fade->play("fade", false);
  frames(5);
  fade->pause();
  frames(5);
  EXPECT_FLOAT_EQ(ball(root)->position().x, 100);  // slide: 10 frames on
  EXPECT_FLOAT_EQ(fade->currentFrame(), 5);         // fade: held at 5 frames in
  // Halfway through fade the value is 255 - 200 * 0.5^2 = 205, and the pause keeps it while slide
  // moves on.
  EXPECT_EQ(SceneFile::child(root, "box")->opacity(), 205);
  // A paused timeline still counts as a running action.
  EXPECT_EQ(root->runningActionCount(), 2u);
}

TEST_F(SceneFileTest, TimelineWaitsOffStageAndEndsWithItsNode) {
  Node* root = SceneFile::loadNode(fixture_);  // not on the stage yet
  Timeline* t = SceneFile::loadTimeline(fixture_);
  root->runAction(t);
  t->play("slide", false);
  frames(10);
  EXPECT_FLOAT_EQ(t->currentFrame(), 0);  // waits while the node is off stage
  stage_->addChild(root);
  frames(10);
  EXPECT_FLOAT_EQ(t->currentFrame(), 10);
  Node* keep = ball(root);
  // Removing root can free the whole tree, so ball is kept alive to be read afterwards; the
  // release at the end gives that reference back.
  keep->retain();
  root->removeFromParent();  // cleanup stops the node's actions
  frames(10);
  EXPECT_EQ(keep->position().x, 100);
  keep->release();
}

TEST_F(SceneFileTest, PlayBeforeRunningPosesWhenTheTimelineStarts) {
  Node* root = SceneFile::loadNode(fixture_);
  Timeline* t = SceneFile::loadTimeline(fixture_);
  t->gotoFrameAndPause(15);
  // The timeline has no node to pose yet, so the tree keeps the position it was loaded with.
  EXPECT_EQ(ball(root)->position(), eng::Vec2(10, 20));
  root->runAction(t);
  // No step was run and root is not on the stage: runAction itself applies the frame chosen
  // before, 300 * 15 / 30 = 150.
  EXPECT_FLOAT_EQ(ball(root)->position().x, 150);
}

// Each case must throw a ContentFaultError whose text holds the listed mentions, and must log the
// fault exactly once.
TEST_F(SceneFileTest, ContentFaultsNameTheFileAndTheName) {
  const std::string noPicture = write("nopicture.csb", "node r\n  picture p file missing.png\n");
  const std::string badSyntax = write("bad.csb", "node r\n  node n pos 1\n");
  // The syntax is in order, so the fault is one of names: the tree has no gone/away for the track
  // to drive.
  const std::string badTrack = write("badtrack.csb", "node r\ntimeline\n  track gone/away scale\n    0 1\n");
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> mentions;
  };
  const std::vector<Case> cases = {
      {"missing file", [] { SceneFile::loadNode("nowhere.csb"); }, {"nowhere.csb"}},
      {"missing timeline file", [] { SceneFile::loadTimeline("nowhere.csb"); }, {"nowhere.csb"}},
      {"missing picture", [&] { SceneFile::loadNode(noPicture); }, {"nopicture.csb", "missing.png", "\"p\""}},
      {"syntax", [&] { SceneFile::loadNode(badSyntax); }, {"bad.csb", "line 2", "pos"}},
      {"missing node",
       [&] { SceneFile::child(SceneFile::loadNode(fixture_), "ghost"); },
       {"fixture.csb", "ghost"}},
      {"missing bone",
       [&] { SceneFile::childAt(SceneFile::loadNode(fixture_), {"centerBone", "noseBone"}); },
       {"fixture.csb", "noseBone"}},
      {"missing animation", [&] { SceneFile::loadTimeline(fixture_)->play("dance", true); }, {"fixture.csb", "dance"}},
      {"track without its node",
       [&] { SceneFile::loadNode(badTrack)->runAction(SceneFile::loadTimeline(badTrack)); },
       {"badtrack.csb", "gone/away"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is emptied for each case, so the count below covers this case alone.
    clearLog();
    try {
      c.act();
      ADD_FAILURE() << "no content fault";
    } catch (const eng::ContentFaultError& e) {
      for (const std::string& m : c.mentions) EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what();
    }
    int lines = 0;
    // rfind from position 0 can match only at the start of the line, so this tests for the prefix;
    // the bool adds 0 or 1.
    for (const std::string& l : logLines()) lines += l.rfind("content error: ", 0) == 0;
    EXPECT_EQ(lines, 1);
  }
}

// The parser is tested on its own, without an engine or files: it reports by returning false and
// filling error, where the loader throws.
TEST(SceneTextTest, RejectsMalformedText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text breaks a rule: opacity 300 lies above 255, animation x 5 2 ends before it begins,
  // two keys at frame 5 do not rise, and a position gets one number of its two.
  const Case cases[] = {
      {"", "no root"},
      {"node a\nnode b\n", "second root"},
      {"picture a file x.png\n", "root must be a plain node"},
      {"node a\n\tnode b\n", "tabs"},
      {"node a\n  node b opacity 300\n", "line 2"},
      {"node a\n  node b color 1 2\n", "color"},
      {"node a\n  picture b\n", "needs a file"},
      {"node a\n  node b wobble 3\n", "wobble"},
      {"node a\ntimeline\n  animation x 5 2\n", "first <= last"},
      {"node a\ntimeline\n  animation x 0 2\n  animation x 3 4\n", "twice"},
      {"node a\ntimeline\n  track b size\n", "size"},
      {"node a\ntimeline\n  track b//c scale\n", "names joined"},
      {"node a\ntimeline\n  track b scale\n", "no keyframes"},
      {"node a\ntimeline\n  track b scale\n    5 1\n    5 2\n", "rising"},
      {"node a\ntimeline\n  track b position\n    0 1\n", "2 number"},
      {"node a\ntimeline\n  track b position\n    0 1 2 ease wobbly\n", "easing"},
      {"node \"a b\n", "quote"},
  };
  for (const Case& c : cases) {
    eng::scenetext::SceneDoc doc;
    std::string error;
    EXPECT_FALSE(eng::scenetext::parse(c.text, doc, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
