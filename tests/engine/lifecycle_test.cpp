// Object lifetimes, the node tree, and the director's stage switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/scene/stage.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
namespace act = eng::act;

// Records its lifecycle events, and its own destruction, into a shared list.
class Probe : public eng::Screen {
 public:
  // The probe keeps the pointer and writes through it as late as its destructor, so the list must
  // outlive the probe. Null turns recording off.
  static Probe* create(std::string name, std::vector<std::string>* events) {
    Probe* p = eng::makeObject<Probe>();
    p->setName(std::move(name));
    p->events_ = events;
    return p;
  }
  // This entry carries no frame number, unlike those from note(), so expected lists hold a plain
  // "old:destroyed".
  ~Probe() override {
    if (events_) events_->push_back(name() + ":destroyed");
  }
  // Each of these overrides calls the base first, so the entry is written after the base class has
  // done its part.
  void onEnter() override { Screen::onEnter(); note("enter"); }
  void onEnterTransitionFinished() override { Screen::onEnterTransitionFinished(); note("entered"); }
  void onExitTransitionStart() override { Screen::onExitTransitionStart(); note("leaving"); }
  void onExit() override { Screen::onExit(); note("exit"); }

 private:
  // Adds the engine's frame count, as in "new:enter@2", so a test can pin the frame of a callback
  // as well as its place in the order.
  void note(const char* what) {
    if (events_) events_->push_back(name() + ":" + what + "@" + std::to_string(eng::Engine::instance().frames()));
  }
  std::vector<std::string>* events_ = nullptr;
};

// The screen is the stage's first child, which lets tests recognise the running stage by the name
// of children().front().
eng::Stage* stageWith(Node* screen) {
  eng::Stage* s = eng::Stage::create();
  s->addChild(screen);
  return s;
}

class Lifecycle : public harness::EngineTest {
 protected:
  // Outlives the stages, which the harness releases after the test body.
  std::vector<std::string> events;
};

TEST_F(Lifecycle, AnObjectNobodyKeptIsFreedAfterTheFrame) {
  Probe::create("loose", &events);
  Node* parent = Node::create();
  // Carries the parent over the frame, and with it the child that it holds. The loose probe has no
  // such holder.
  parent->retain();
  parent->addChild(Probe::create("kept", &events));
  frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"loose:destroyed"}));
  // Drops the last reference, which destroys parent and child at once, without waiting for another
  // frame.
  parent->release();
  EXPECT_EQ(events.back(), "kept:destroyed");
}

TEST_F(Lifecycle, ChildrenAreOrderedByLocalZThenInsertion) {
  Node* parent = Node::create();
  auto add = [&](const char* name, int z) {
    Node* n = Node::create();
    parent->addChild(n, z, name);
    return n;
  };
  add("a", 5);
  add("b", 0);
  Node* c = add("c", 5);
  add("d", -1);
  auto names = [&] {
    std::string s;
    for (Node* n : parent->children()) s += n->name();
    return s;
  };
  // d has -1 and b has 0; a and c share 5, so a stays first because it was added first.
  EXPECT_EQ(names(), "dbac");
  // -2 is below d's -1, so c moves to the front without being added again.
  c->setLocalZOrder(-2);
  EXPECT_EQ(names(), "cdba");
  EXPECT_EQ(parent->child("b")->name(), "b");
  EXPECT_EQ(parent->child("zz"), nullptr);
}

TEST_F(Lifecycle, ChainLookupFollowsDirectChildrenOnly) {
  Node* root = Node::create();
  Node* skeleton = Node::create();
  Node* body = Node::create();
  Node* eye = Node::create();
  root->addChild(skeleton, 0, "skeleton");
  skeleton->addChild(body, 0, "body");
  body->addChild(eye, 0, "eye");
  // Each name is searched among the direct children of the node found before it, so leaving out
  // "body" gives null even though "eye" exists deeper down.
  EXPECT_EQ(root->childAt({"skeleton", "body", "eye"}), eye);
  EXPECT_EQ(root->childAt({"skeleton", "eye"}), nullptr);
  EXPECT_EQ(root->child("eye"), nullptr);
}

TEST_F(Lifecycle, FadeOrdersExitAndEnterCallbacks) {
  run(stageWith(Probe::create("old", &events)));
  eng::Engine& engine = eng::Engine::instance();
  frames(1);
  engine.replaceStage(stageWith(Probe::create("new", &events)), 0.5f);
  // The switch begins at the end of the next frame; the fade lasts 15 frames.
  advance(1);
  // The request is made after frame 1, so the switch falls on frame 2 and the fade ends at 2 + 15
  // = 17. The new stage enters before the old one exits: both are alive during the fade, and the
  // old one is destroyed only after the new one has fully entered.
  const std::vector<std::string> expected = {
      "old:enter@0",    "old:entered@0",  "old:leaving@2", "new:enter@2",
      "old:exit@17",    "new:entered@17", "old:destroyed",
  };
  EXPECT_EQ(events, expected);
  EXPECT_EQ(running()->children().front()->name(), "new");
}

TEST_F(Lifecycle, FadeShowsTheOldStageThenTheNew) {
  run(stageWith(Probe::create("old", nullptr)));
  eng::Engine& engine = eng::Engine::instance();
  engine.replaceStage(stageWith(Probe::create("new", nullptr)), 0.5f);
  // The fade starts at the end of this frame and has not advanced yet, hence an opacity of 0 while
  // the transition is already on.
  frames(1);
  EXPECT_TRUE(engine.inTransition());
  EXPECT_TRUE(engine.fadeShowsOutgoing());
  EXPECT_EQ(engine.fadeOpacity(), 0);
  frames(7);  // 7 of 15 frames: nearly black, still the old stage
  EXPECT_TRUE(engine.fadeShowsOutgoing());
  EXPECT_GT(engine.fadeOpacity(), 230);
  // 7 + 4 = 11 frames are past the middle of 15, so the new stage is shown. The last 4 complete
  // the fade.
  frames(4);
  EXPECT_FALSE(engine.fadeShowsOutgoing());
  frames(4);
  EXPECT_FALSE(engine.inTransition());
  EXPECT_EQ(engine.fadeOpacity(), 0);
}

TEST_F(Lifecycle, CallbackMayReplaceTheStage) {
  eng::Stage* first = stageWith(Probe::create("first", &events));
  run(first);
  int later = 0;
  // The callback runs inside an action of the very stage it replaces, so that stage has to survive
  // the call. The last step would be due at 0.1 + 2 = 2.1 seconds, within the 3 advanced below, so
  // a count of 0 means that it was dropped and not just late.
  first->runAction(act::sequence({act::delay(0.1f), act::call([&] {
                                    eng::Engine::instance().replaceStage(stageWith(Probe::create("second", &events)), 0.5f);
                                  }),
                                  act::delay(2), act::call([&] { ++later; })}));
  advance(3);
  EXPECT_EQ(running()->children().front()->name(), "second");
  EXPECT_EQ(later, 0);  // the old stage's sequence ended with the stage
  EXPECT_EQ(events.back(), "first:destroyed");
}

TEST_F(Lifecycle, StoppedLoopNeitherUpdatesNorAdvancesTime) {
  eng::Stage* s = eng::Stage::create();
  Node* n = Node::create();
  s->addChild(n);
  run(s);
  int fired = 0;
  n->runAction(act::sequence({act::delay(0.5f), act::call([&] { ++fired; })}));
  eng::Engine& engine = eng::Engine::instance();
  engine.stopLoop();
  // Four times the delay passes while the loop is stopped, and none of it counts.
  advance(2);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(engine.time(), 0);
  engine.startLoop();
  // The action still needs its full 0.5 seconds after the restart and then fires once, with no
  // catching up.
  advance(0.5);
  EXPECT_EQ(fired, 1);
}

TEST_F(Lifecycle, EndReleasesTheRunningStage) {
  run(stageWith(Probe::create("only", &events)));
  eng::Engine::instance().end();
  frames(1);
  EXPECT_TRUE(eng::Engine::instance().ended());
  EXPECT_EQ(running(), nullptr);
  EXPECT_EQ(events.back(), "only:destroyed");
}

TEST_F(Lifecycle, ExactFitMapsViewPointsOntoTheDesignSpace) {
  eng::Engine& engine = eng::Engine::instance();
  engine.setWindow(std::make_unique<eng::PlainWindow>("t", eng::Size{1280, 720}));
  engine.setDesignResolution({960, 640}, eng::FitPolicy::ExactFit);
  // View y runs down and design y runs up, and each axis has its own scale. View (320, 540) gives
  // x = 320 * 960 / 1280 = 240 and y = (720 - 540) * 640 / 720 = 160.
  const struct {
    eng::Vec2 view, design;
  } cases[] = {{{0, 720}, {0, 0}}, {{1280, 0}, {960, 640}}, {{640, 360}, {480, 320}}, {{320, 540}, {240, 160}}};
  for (const auto& c : cases) {
    EXPECT_NEAR(engine.viewToDesign(c.view).x, c.design.x, 1e-3);
    EXPECT_NEAR(engine.viewToDesign(c.view).y, c.design.y, 1e-3);
    EXPECT_NEAR(engine.designToView(c.design).x, c.view.x, 1e-3);
    EXPECT_NEAR(engine.designToView(c.design).y, c.view.y, 1e-3);
  }
  EXPECT_EQ(engine.visibleSize(), (eng::Size{960, 640}));
}

TEST_F(Lifecycle, ContentPathsResolveThroughSearchPathsInOrder) {
  namespace fs = std::filesystem;
  const std::string root = writableDir() + "content/";
  fs::create_directories(root + "sounds");
  fs::create_directories(root + "misc");
  // The temporary stream closes its file at the end of the statement, so the files are complete
  // before any path is resolved.
  for (const char* f : {"sounds/bg.mp3", "misc/bg.mp3", "top.png"}) std::ofstream(root + f) << "x";
  eng::ContentPaths& paths = eng::ContentPaths::instance();
  paths.setRoot(root);
  // Without search paths only the root itself is searched, not its subfolders, and a miss gives an
  // empty string.
  EXPECT_EQ(paths.resolve("bg.mp3"), "");
  paths.addSearchPath("sounds");
  paths.addSearchPath("misc");
  // Both folders hold the file; "sounds" wins because it was added first.
  EXPECT_EQ(paths.resolve("bg.mp3"), root + "sounds/bg.mp3");
  EXPECT_EQ(paths.resolve("top.png"), root + "top.png");
  // A name with a folder in it is taken from the root, so the earlier search path "sounds" does
  // not get in the way.
  EXPECT_EQ(paths.resolve("misc/bg.mp3"), root + "misc/bg.mp3");
  EXPECT_EQ(paths.resolve("none.png"), "");
  EXPECT_EQ(paths.writableDir().back(), '/');
}

TEST_F(Lifecycle, AFrameCallbackTakenAwayByAnotherIsNotCalledInThatStep) {
  // A service unschedules its callback when it is destroyed; another
  // service's callback may destroy it during the same step.
  struct Service {
    explicit Service(std::string key) : key(std::move(key)) {
      // The member is named through this because the parameter of the same name has been moved
      // from. The callback uses ticks, so a call after the service is destroyed would reach freed
      // memory.
      eng::Engine::instance().scheduler().everyFrame(this->key, [this](float) { ++*ticks; });
    }
    // The body runs before the members are destroyed, so key is still valid here.
    ~Service() { eng::Engine::instance().scheduler().unschedule(key); }
    std::string key;
    std::unique_ptr<int> ticks = std::make_unique<int>(0);
  };
  auto& scheduler = eng::Engine::instance().scheduler();
  std::unique_ptr<Service> victim;
  int replacedCalls = 0, newCalls = 0;
  // Scheduled first, so it runs before the two callbacks it takes away. The check on victim makes
  // it act in one step only.
  scheduler.everyFrame("killer", [&](float) {
    if (!victim) return;
    victim.reset();
    // The same key replaces the callback scheduled under it, so the old one must be skipped in
    // this step and the new one must wait.
    scheduler.everyFrame("replaced", [&](float) { ++newCalls; });
  });
  victim = std::make_unique<Service>("victim");
  scheduler.everyFrame("replaced", [&](float) { ++replacedCalls; });
  frames(1);
  EXPECT_FALSE(scheduler.scheduled("victim"));
  EXPECT_EQ(replacedCalls, 0) << "a callback replaced earlier in the step";
  EXPECT_EQ(newCalls, 0) << "a callback scheduled during a step waits for the next";
  frames(1);
  EXPECT_EQ(newCalls, 1);
  // These callbacks hold references to locals of this test, so they have to leave the scheduler
  // before the test returns.
  scheduler.unschedule("killer");
  scheduler.unschedule("replaced");
}

TEST_F(Lifecycle, ANodeCannotBecomeAChildOfItsOwnSubtree) {
  // Only a node without a parent can be added, and the top of a tree has
  // none: adding it under one of its own descendants would close a loop.
  Node* top = Node::create();
  Node* middle = Node::create();
  Node* leaf = Node::create();
  top->addChild(middle);
  middle->addChild(leaf);
  leaf->addChild(top);
  // The refused call must change neither end: top gains no parent, leaf gains no child, and a
  // message naming addChild is logged.
  EXPECT_EQ(top->parent(), nullptr);
  EXPECT_TRUE(leaf->children().empty());
  EXPECT_EQ(leaf->root(), top);
  EXPECT_TRUE(loggedContaining("addChild"));
}

}  // namespace
