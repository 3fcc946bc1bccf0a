// Scripted input against a small test scene: every command, node paths,
// game time per command, and the failure messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/stage.h"
#include "engine/script/script.h"
#include "engine/storage/settings.h"
#include "tests/harness/harness.h"

namespace {

using eng::Node;
using eng::Settings;
using eng::Touch;
using eng::Vec2;

// Adds no behaviour; it exists for its class name, which expect-scene compares with the running
// scene's screen.
class TestScreen : public eng::Screen {
 public:
  static TestScreen* create() { return eng::makeObject<TestScreen>(); }
};

class Overlay : public Node {
 public:
  static Overlay* create() { return eng::makeObject<Overlay>(); }
};

// Rounds to whole numbers and puts in no space, so a script can expect the result as one unquoted
// word, as in 10,20.
std::string text(Vec2 p) { return std::to_string(std::lround(p.x)) + "," + std::to_string(std::lround(p.y)); }

// The scene: buttons that record taps in the store, a brush that follows a
// claimed touch, is binned on release over the bin and counts the moves it
// spends over the dust, and a key listener that counts key releases.
class ScriptedInput : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The store is kept in memory and starts with greeting alone; checks that a key such as tapped
    // is not stored depend on that.
    Settings::instance().useMemory();
    Settings::instance().setString("greeting", "hello sea");
    eng::Stage* stage = eng::Stage::create();
    screen = TestScreen::create();
    stage->addChild(screen);
    // There are two grids with a btn1 each, and @grid/btn1 has to pick this shallower one.
    // Positions add up from parent to child: this btn1 starts at 110,110, the one in the panel at
    // 520,120.
    Node* grid = box(screen, "grid", 100, 100, 200, 100);
    topButton = box(grid, "btn1", 10, 10, 50, 50);
    Node* panel = box(screen, "panel", 500, 100, 300, 300);
    Node* deepGrid = box(panel, "grid", 0, 0, 100, 100);
    deepButton = box(deepGrid, "btn1", 20, 20, 40, 40);
    twinA = box(screen, "twin", 0, 500, 40, 40);
    // Same name and depth as twinA, but z 2 draws it on top, which decides what @twin means. The
    // two lie far apart, so a tap hits one of them.
    twinB = box(screen, "twin", 900, 500, 40, 40, 2);
    Node* frame = box(screen, "frame", 300, 400, 200, 200);
    cross = box(frame, "cross", 150, 150, 40, 40);
    box(box(screen, "frame2", 0, 0, 10, 10), "child", 0, 0, 5, 5);
    findNode("frame2")->setVisible(false);
    box(screen, "hiddenThing", 0, 0, 5, 5)->setVisible(false);
    // brush, bin and dust are siblings, so their bounding boxes can be compared directly. A path
    // stands for the middle of its node: @bin is 800 + 50 and 300 + 50, hence the 850,350 expected
    // in the tests.
    brush = box(screen, "brush", 50, 300, 40, 40);
    bin = box(screen, "bin", 800, 300, 100, 100);
    dust = box(screen, "dust", 400, 480, 120, 120);
    Overlay* overlay = Overlay::create();
    overlay->setName("overlay");
    screen->addChild(overlay);
    listen();
    run(stage);
  }

  Node* box(Node* parent, const std::string& name, float x, float y, float w, float h, int z = 0) {
    Node* n = Node::create();
    n->setName(name);
    n->setPosition(x, y);
    n->setContentSize({w, h});
    parent->addChild(n, z);
    return n;
  }
  Node* findNode(const std::string& name) { return harness::findNode(screen, name); }

  // The handlers outlive this call: they copy hit, reach the nodes through this, and may refer to
  // s because it is the shared Settings object and not a local one. They leave their results in
  // the store, where a script can check them with expect-store.
  void listen() {
    auto* touches = eng::TouchOneByOneListener::create();
    touches->setSwallowTouches(true);
    Settings& s = Settings::instance();
    auto hit = [](Node* n, Vec2 p) { return n->worldBoundingBox().contains(p); };
    touches->onBegan = [=, this, &s](const Touch& t) {
      const Vec2 p = t.location();
      s.setString("lastDown", text(p));
      if (hit(topButton, p)) s.setBool("tapped", true);
      if (hit(deepButton, p)) s.setBool("deepTapped", true);
      if (hit(twinA, p)) s.setString("twin", "A");
      if (hit(twinB, p)) s.setString("twin", "B");
      if (hit(cross, p)) s.setBool("crossTapped", true);
      // One flag serves all fingers and each new touch sets it anew, so a finger put down
      // elsewhere during a drag would drop the brush.
      holding = hit(brush, p);
      // Claims the touch wherever it lands, so its moves and release are delivered here and lastUp
      // is recorded for touches that hit nothing too.
      return true;
    };
    touches->onMoved = [=, this, &s](const Touch& t) {
      if (!holding) return;
      // 20 is half the brush's size of 40, so the brush is centred on the finger. The screen lies
      // at 0,0, which makes a touch location usable as a position in it.
      brush->setPosition(t.location() - Vec2{20, 20});
      // Counts move events over the dust, not time. A key not stored yet reads as 0, so the first
      // move makes 1.
      if (brush->boundingBox().intersects(dust->boundingBox())) s.setInt("rubbed", s.getInt("rubbed") + 1);
    };
    touches->onEnded = [=, this, &s](const Touch& t) {
      s.setString("lastUp", text(t.location()));
      if (holding && brush->boundingBox().intersects(bin->boundingBox())) s.setInt("binned", s.getInt("binned") + 1);
      holding = false;
    };
    // A cancel neither bins the brush nor sets lastUp; the stored flag tells a cancelled touch
    // from a lifted one.
    touches->onCancelled = [this, &s](const Touch&) {
      s.setBool("cancelled", true);
      holding = false;
    };
    eng::InputRouter::instance().addForNode(touches, screen);

    auto* keys = eng::KeyListener::create();
    // Presses are not counted, so one key command adds one and the two in the long script make
    // backs 2.
    keys->onReleased = [&s](eng::KeyCode k) {
      s.setInt("backs", s.getInt("backs") + 1);
      s.setString("lastKey", eng::keyName(k));
    };
    eng::InputRouter::instance().addFixed(keys, 3);
  }

  // Compares whole lines, so the indentation that shows the depth in dump-tree has to match too.
  bool outputHas(const eng::script::Result& r, const std::string& line) {
    for (const std::string& l : r.output)
      if (l == line) return true;
    return false;
  }

  TestScreen* screen = nullptr;
  Node *topButton = nullptr, *deepButton = nullptr, *twinA = nullptr, *twinB = nullptr, *cross = nullptr;
  Node *brush = nullptr, *bin = nullptr, *dust = nullptr;
  bool holding = false;
};

TEST_F(ScriptedInput, DrivesTheSceneThroughEveryCommand) {
  // The commands build on each other: drag leaves the brush on the bin, and rub picks it up from
  // there. The 31 rubbed moves are the one onto the dust plus the 30 asked for.
  const char* script = R"(# every command once
expect-scene TestScreen
expect-layer Overlay
expect-store greeting "hello sea"   # a quoted text

tap @grid/btn1          # the grid in the screen, not the one in the panel
expect-store tapped true
tap @panel/grid/btn1
expect-store deepTapped true
tap @twin               # two at the same depth: the one drawn on top
expect-store twin B
tap @frame/cross
expect-store crossTapped true

down 10 20
move 30 40
move @bin
up
expect-store lastDown 10,20
expect-store lastUp 850,350
tap 5 6
expect-store lastUp 5,6

drag @brush @bin 4
expect-store binned 1
rub @brush @dust 30
expect-store rubbed 31

key back
key backspace
expect-store backs 2
expect-store lastKey backspace
wait 1.5
expect-visible @frame/cross
expect-hidden @hiddenThing
expect-hidden @frame2/child
dump-store
dump-tree
screenshot "shots/after rub.png"
)";
  std::vector<std::string> printed, shots;
  eng::script::Options options;
  options.print = [&](const std::string& l) { printed.push_back(l); };
  options.screenshot = [&](const std::string& file) {
    shots.push_back(file);
    // An empty text means success; other text would be the reason for a failure.
    return std::string();
  };
  const eng::script::Result r = eng::script::run(script, options);
  ASSERT_TRUE(r.ok()) << r.message;
  // Script lines count from 1, so 0 stands for no failing line.
  EXPECT_EQ(r.line, 0);
  EXPECT_EQ(printed, r.output);
  // Streamed only: the same lines reach `print`, none is kept.
  std::vector<std::string> streamed;
  options.print = [&](const std::string& l) { streamed.push_back(l); };
  options.keepOutput = false;
  EXPECT_TRUE(eng::script::run("dump-store\ndump-store\n", options).output.empty());
  EXPECT_EQ(streamed.size(), 2 * Settings::instance().dump().size());
  EXPECT_EQ(shots, (std::vector<std::string>{"shots/after rub.png"}));
  EXPECT_FALSE(Settings::instance().has("cancelled"));
  EXPECT_EQ(eng::InputRouter::instance().touchesDown(), 0u);

  EXPECT_TRUE(outputHas(r, "greeting = hello sea"));
  EXPECT_TRUE(outputHas(r, "binned = 1"));
  EXPECT_TRUE(outputHas(r, "tapped = true"));
  // A dump-tree line holds the quoted name, the class, shown or hidden, and the box in world
  // coordinates, indented two spaces a level. The btn1 in the panel is four levels down, hence
  // eight spaces, and starts at 500 + 0 + 20 and 100 + 0 + 20.
  EXPECT_TRUE(outputHas(r, "\"\" Stage shown box (0.0, 0.0, 960.0 x 640.0)"));
  EXPECT_TRUE(outputHas(r, "  \"\" TestScreen shown box (0.0, 0.0, 960.0 x 640.0)"));
  EXPECT_TRUE(outputHas(r, "        \"btn1\" Node shown box (520.0, 120.0, 40.0 x 40.0)"));
  EXPECT_TRUE(outputHas(r, "    \"hiddenThing\" Node hidden box (0.0, 0.0, 5.0 x 5.0)"));
  EXPECT_TRUE(outputHas(r, "    \"overlay\" Overlay shown box (0.0, 0.0, 0.0 x 0.0)"));
}

TEST_F(ScriptedInput, EveryTouchAndKeyEventIsFollowedByOneFrame) {
  struct Case {
    const char* script;
    std::uint64_t frames;
  };
  // A frame is 1/30 s: wait 1.5 gives 45, and ten waits of 0.01 make 0.1 s, so 3. A tap is a down
  // and an up. A drag with 3 moves takes 1 + 3 + 1 = 5, and the 12 without a number mean 10 moves.
  // A rub adds the move onto the target: 1 + 1 + 300 + 1 = 303.
  const Case cases[] = {
      {"wait 1.5", 45},
      {"wait 0", 0},
      // Waits add up exactly: the part of a frame one leaves goes on.
      {"wait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01\nwait 0.01",
       3},
      {"wait 0.016", 0},
      {"wait 0.02\nwait 0.02", 1},
      {"wait 0.1\nwait 0.1\nwait 0.1", 9},
      {"tap 1 1", 2},
      {"down 1 1\nmove 2 2\nup", 3},
      {"drag @brush @bin", 12},
      {"drag @brush @bin 3", 5},
      {"rub @brush @dust", 303},  // 300 rubbing moves: 10 s of game time
      {"key back", 2},
      {"touch-down 1 1 1\ntouch-move 1 @bin\ntouch-up 1", 3},
      {"expect-store greeting \"hello sea\"\ndump-tree", 0},
  };
  for (const Case& c : cases) {
    // The engine's count runs on from case to case, so the difference is what one script took.
    const std::uint64_t before = eng::Engine::instance().frames();
    const eng::script::Result r = eng::script::run(c.script);
    EXPECT_TRUE(r.ok()) << c.script << ": " << r.message;
    EXPECT_EQ(eng::Engine::instance().frames() - before, c.frames) << c.script;
  }
  // The brush rubbed over the dust with every move after the one onto it.
  EXPECT_EQ(Settings::instance().getInt("rubbed"), 301);
}

TEST_F(ScriptedInput, FailuresNameTheLineAndStopTheScript) {
  struct Case {
    // A view carries its own length, which one script needs: it holds a zero byte, where a plain C
    // string would end.
    std::string_view script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"wait", 1, "script:1: wait: expected a number of seconds, 0 or more"},
      {"wait -1", 1, "script:1: wait: expected a number of seconds, 0 or more"},
      {"wait 1e300", 1, "script:1: wait: too long (at most 71582791 s)"},
      {"wait 71582792", 1, "script:1: wait: too long (at most 71582791 s)"},
      {"wait nan", 1, "script:1: wait: expected a number of seconds, 0 or more"},
      {"# nothing yet\n\njump 1 2", 3, "script:3: unknown command \"jump\""},
      {"tap 1", 1, "script:1: tap: expected X Y or @PATH"},
      {"tap 1 2 3", 1, "script:1: tap: expected X Y or @PATH and nothing more"},
      // Found by fuzzing: 1e99 became an infinite touch point.
      {"down 1 1\nmove 1e99 200", 2, "script:2: move: X and Y must lie within -1e9 to 1e9"},
      {"tap 5 -2e9", 1, "script:1: tap: X and Y must lie within -1e9 to 1e9"},
      {"tap @", 1, "script:1: tap: \"@\" needs a node path"},
      {"drag @brush", 1, "script:1: drag: expected @A @B [N]"},
      {"rub @brush @dust 0", 1, "script:1: rub: N must be a whole number from 1 to 100000"},
      {"key banana", 1, "script:1: key: unknown key \"banana\""},
      {"expect-store greeting", 1, "script:1: expect-store: expected KEY VALUE (quote a value with spaces)"},
      {"expect-store greeting \"hello", 1, "script:1: a quoted word is not closed"},
      {"dump-tree now", 1, "script:1: dump-tree: takes no arguments"},
      {"tap 1 1\ntap @nothing", 2, "script:2: tap @nothing: no node \"nothing\" in the running scene"},
      {"tap @grid/nothing", 1, "script:1: tap @grid/nothing: no node \"nothing\" under \"grid\""},
      {"drag @brush @grid//btn1", 1, "script:1: drag @brush @grid//btn1: the path \"grid//btn1\" has an empty name"},
      {"expect-store tapped true", 1, "script:1: expect-store tapped true: \"tapped\" is not stored"},
      {"expect-store greeting \"hello reef\"  # text", 1,
       "script:1: expect-store greeting \"hello reef\": \"greeting\" is hello sea"},
      {"expect-visible @hiddenThing", 1, "script:1: expect-visible @hiddenThing: \"hiddenThing\" is hidden"},
      {"expect-visible @frame2/child", 1,
       "script:1: expect-visible @frame2/child: \"child\" is hidden: its ancestor \"frame2\" is hidden"},
      {"expect-hidden @frame/cross", 1, "script:1: expect-hidden @frame/cross: \"cross\" is visible"},
      {"expect-scene MainMenu", 1, "script:1: expect-scene MainMenu: the running scene's screen is TestScreen"},
      {"expect-layer LevelUp", 1, "script:1: expect-layer LevelUp: no node of class LevelUp in the running scene"},
      {"up", 1, "script:1: up: no touch is down"},
      {"move 1 1", 1, "script:1: move 1 1: no touch is down (start one with down)"},
      {"down 1 1\ndown 2 2", 2, "script:2: down 2 2: a touch is down already (lift it with up)"},
      {"screenshot a.png", 1, "script:1: screenshot a.png: no renderer is installed to take screenshots"},
      {"touch-down 0 1 1", 1, "script:1: touch-down: expected a finger number from 1 to 9"},
      {"touch-move 10 @bin", 1, "script:1: touch-move: expected a finger number from 1 to 9"},
      {"touch-up", 1, "script:1: touch-up: expected a finger number from 1 to 9"},
      {"touch-up 1 2", 1, "script:1: touch-up: expected a finger number and nothing more"},
      {"touch-down 1", 1, "script:1: touch-down: expected X Y or @PATH"},
      {"touch-move 1 1 2 3", 1, "script:1: touch-move: expected N X Y or N @PATH and nothing more"},
      {"touch-up 3", 1, "script:1: touch-up 3: finger 3 is not down (put it down with touch-down)"},
      {"touch-down 1 1 1\ntouch-move 2 5 5", 2, "script:2: touch-move 2 5 5: finger 2 is not down (put it down with touch-down)"},
      {"touch-down 1 1 1\ntouch-down 1 2 2", 2,
       "script:2: touch-down 1 2 2: finger 1 is down already (lift it with touch-up)"},
      // Every finger left down is cancelled: the held ones and the other.
      {"touch-down 1 1 1\ntouch-down 9 @bin\ndown 2 2\ntouch-down 2 @nothing", 4,
       "script:4: touch-down 2 @nothing: no node \"nothing\" in the running scene"},
      {"wait 1\nscreenshot ../../out.png", 2,
       "script:2: screenshot: \"../../out.png\" is outside the writable directory (give a relative name without "
       "\"..\")"},
      {"screenshot shots/../../x.png", 1,
       "script:1: screenshot: \"shots/../../x.png\" is outside the writable directory (give a relative name "
       "without \"..\")"},
      {"screenshot /etc/x.png", 1,
       "script:1: screenshot: \"/etc/x.png\" is outside the writable directory (give a relative name without "
       "\"..\")"},
      // Raw control and binary bytes reach no terminal: they are shown escaped.
      {"wait 1\ntap 1 1\x1b[2J\x07", 2,
       "script:2: control or binary bytes in the line: \"tap 1 1\\x1B[2J\\x07\""},
      {std::string_view("key \"b\\ck\"\0\xff", 12), 1,
       "script:1: control or binary bytes in the line: \"key \\\"b\\\\ck\\\"\\x00\\xFF\""},
      {"# caf\xC3\xA9 \xE2\x80\x94 ok\nwait \xC3", 2,
       "script:2: control or binary bytes in the line: \"wait \\xC3\""},
  };
  for (const Case& c : cases) {
    const eng::script::Result r = eng::script::run(c.script);
    EXPECT_EQ(r.status, 1) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    EXPECT_EQ(r.message, c.message);
    // The cases share one scene, so a failure has to cancel what it left down; "up" could not
    // report that no touch is down if an earlier case had left one.
    EXPECT_EQ(eng::InputRouter::instance().touchesDown(), 0u) << c.script;
  }
}

// Held fingers stay down while the other finger taps and drags, each with a
// touch id of its own, and lift where they last moved.
TEST_F(ScriptedInput, HeldFingersStayDownWhileTheOtherFingerActs) {
  std::vector<std::vector<int>> began;  // the ids down after each touch began
  auto* all = eng::TouchAllAtOnceListener::create();
  all->onBegan = [&](const std::vector<Touch>& touches) {
    // The event lists the touches that began, so those held from before are added by asking the
    // router for each id. The bound of 64 lies above the highest id reached here, 5.
    std::vector<int> down;
    for (const Touch& t : touches) down.push_back(t.id());
    for (int id = 0; id < 64; ++id)
      if (eng::InputRouter::instance().touch(id) && std::find(down.begin(), down.end(), id) == down.end())
        down.push_back(id);
    std::sort(down.begin(), down.end());
    began.push_back(down);
  };
  // The scene's listener claims and swallows each touch; -1 puts this one ahead of it, so it still
  // sees them all.
  eng::InputRouter::instance().addFixed(all, -1);
  const eng::script::Result r = eng::script::run(R"(touch-down 1 10 20
expect-store lastDown 10,20
touch-down 2 @bin
tap @grid/btn1
expect-store tapped true
drag @brush @bin 2
expect-store binned 1
touch-move 1 30 40
touch-up 1
expect-store lastUp 30,40
touch-up 2
expect-store lastUp 850,350
touch-down 1 5 5
)");
  ASSERT_TRUE(r.ok()) << r.message;
  // Ids are not finger numbers: each touch gets the next one. Fingers 1 and 2 take 1 and 2, the
  // tap 3, the drag 4, and finger 1 gets 5 when it is put down again.
  EXPECT_EQ(began, (std::vector<std::vector<int>>{{1}, {1, 2}, {1, 2, 3}, {1, 2, 4}, {5}}));
  // A script that ends with a finger held leaves it down.
  EXPECT_EQ(eng::InputRouter::instance().touchesDown(), 1u);
  EXPECT_FALSE(Settings::instance().has("cancelled"));
}

TEST_F(ScriptedInput, AMistakeAnywhereStopsTheScriptBeforeItRuns) {
  const eng::script::Result r = eng::script::run("tap @grid/btn1\nwait 1\nbogus");
  EXPECT_EQ(r.line, 3);
  EXPECT_FALSE(Settings::instance().has("tapped"));
  EXPECT_EQ(eng::Engine::instance().frames(), 0u);
}

// The scene sees onCancelled here and not onEnded, because the script never lifted the finger
// itself.
TEST_F(ScriptedInput, AFailureWithTheFingerDownCancelsTheTouch) {
  const eng::script::Result r = eng::script::run("down @brush\nmove @dust\nexpect-scene Other");
  EXPECT_EQ(r.line, 3);
  EXPECT_TRUE(Settings::instance().getBool("cancelled"));
  EXPECT_EQ(eng::InputRouter::instance().touchesDown(), 0u);
  // The next script starts with no finger down.
  EXPECT_TRUE(eng::script::run("down 1 1\nup").ok());
}

TEST_F(ScriptedInput, AFailingScreenshotHookAndAnEndedGameFail) {
  eng::script::Options options;
  options.name = "shots.txt";
  // The hook's text ends the message, after the script's name, line and command; options.name
  // takes the place of the default "script".
  options.screenshot = [](const std::string& file) { return "cannot write " + file; };
  EXPECT_EQ(eng::script::run("screenshot x.png", options).message,
            "shots.txt:1: screenshot x.png: cannot write x.png");

  eng::Engine::instance().end();
  frames(1);
  EXPECT_EQ(eng::script::run("dump-store\nwait 1").message, "script:2: wait 1: the game has ended");
}

TEST_F(ScriptedInput, RunsAFileAndNamesItInMessages) {
  const std::string path = writableDir() + "check.txt";
  std::ofstream(path) << "tap @grid/btn1\nexpect-store tapped true\nexpect-layer Nope\n";
  const eng::script::Result r = eng::script::runFile(path);
  EXPECT_EQ(r.message, path + ":3: expect-layer Nope: no node of class Nope in the running scene");
  EXPECT_TRUE(Settings::instance().getBool("tapped"));

  const eng::script::Result missing = eng::script::runFile(writableDir() + "none.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.message, writableDir() + "none.txt: cannot read the script");

  // A directory is no script, and a file without end is not read forever.
  const eng::script::Result dir = eng::script::runFile(writableDir());
  EXPECT_EQ(dir.status, 1);
  EXPECT_EQ(dir.message, writableDir() + ": is a directory, not a script");
  // /dev/zero yields bytes without end, so this call returns only because reading stops at a size
  // limit.
  const eng::script::Result endless = eng::script::runFile("/dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_EQ(endless.message, "/dev/zero: the script is larger than 4 MiB");
}

// A stored value of another type never matches, whatever is expected.
TEST_F(ScriptedInput, ExpectStoreFailsOnAValueOfAnotherType) {
  Settings& s = Settings::instance();
  s.setInt("count", 5);
  s.setBool("flag", true);
  s.setBool("off", false);
  s.setString("word", "true");
  const struct {
    const char* script;
    bool ok;
  } cases[] = {
      {"expect-store count 5", true},     {"expect-store count true", false}, {"expect-store count false", false},
      {"expect-store count \"5\"", true},  // quotes only group words
      {"expect-store flag true", true},   {"expect-store flag 1", false},     {"expect-store flag 0", false},
      {"expect-store off false", true},   {"expect-store off 0", false},      {"expect-store off -1", false},
      {"expect-store word true", true},   {"expect-store word false", false},
  };
  // A value matches in the written form of its own type: count matches 5 but not true, flag
  // matches true but not 1, and word matches true because its text is just that. expect-store
  // changes nothing, so the order of the cases does not matter.
  for (const auto& c : cases) EXPECT_EQ(eng::script::run(c.script).ok(), c.ok) << c.script;
}

}  // namespace
