#include "tests/play/random_play_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/action/action_runner.h"
#include "engine/base/object.h"
#include "engine/core/app_base.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"
#include "engine/storage/settings.h"
#include "engine/platform/url_opener.h"
#include "game/app/game_config.h"
#include "game/app/stored_keys.h"
#include "game/promotion/exit_menu.h"
#include "game/screens/main_menu.h"

namespace randomplay {
namespace {

constexpr eng::Rect kScreen{0, 0, 960, 640};
constexpr int kFinger = 0;
constexpr int kSecondFinger = 1;
constexpr std::size_t kRecent = 24;

std::string describe(const eng::Node* n) {
  return "\"" + n->name() + "\" (" + n->className() + ")";
}

std::string format(const char* fmt, double a, double b = 0, double c = 0, double d = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

void collect(eng::Node* n, std::vector<eng::Node*>& out) {
  if (!n->visible()) return;  // nothing under a hidden node shows
  const eng::Rect box = n->worldBoundingBox();
  if (box.size.width >= 1 && box.size.height >= 1 && box.intersects(kScreen)) out.push_back(n);
  for (eng::Node* c : n->children()) collect(c, out);
}

void collectNamed(eng::Node* n, const std::string& name, std::vector<eng::Rect>& out) {
  if (n->name() == name) out.push_back(n->worldBoundingBox());
  for (eng::Node* c : n->children()) collectNamed(c, name, out);
}

bool under(const eng::Node* n, const char* ancestorName) {
  for (const eng::Node* p = n->parent(); p; p = p->parent())
    if (p->name() == ancestorName) return true;
  return false;
}

// The links that can open from a touch, each with the box of its own
// button on the running stage now.
struct LinkButton {
  std::string address;
  eng::Rect box;
  std::string button;
};

void collectLinkButtons(eng::Node* n, std::vector<LinkButton>& out) {
  eng::Settings& store = eng::Settings::instance();
  const std::string& name = n->name();
  std::string address;
  if (name == "yes" && under(n, "rateusland"))
    address = std::string(MainMenu::kStoreLink) + MainMenu::kPackage;
  else if (name == "policy")
    address = gameconfig::privacyUrl();
  else if (name == "white" && under(n, "BigBannerPromotion"))
    address = store.getString(keys::BiggBannerlinkget0);
  else if (name.rfind("exitAd_", 0) == 0 && under(n, "GamePlay"))
    address = store.getString(keys::moregamelinkget(std::atoi(name.c_str() + 7)));
  if (!address.empty()) out.push_back({address, n->worldBoundingBox(), name});
  for (eng::Node* c : n->children()) collectLinkButtons(c, out);
}

bool inTree(const eng::Node* n, const eng::Node* root) {
  while (n && n != root) n = n->parent();
  return n && n == root;
}

}  // namespace

void RandomPlay::SetUp() {
  GameTest::SetUp();
  exitMenu::setProcessExit([this] { ++processExits_; });
}

void RandomPlay::TearDown() {
  exitMenu::setProcessExit(nullptr);
  eng::Settings::instance().useMemory();
  GameTest::TearDown();
}

// --- the run ------------------------------------------------------------------------

void RandomPlay::begin(std::uint64_t seed, const StartScreen& start) {
  seed_ = seed;
  start_ = start.name;
  rng_.seed(seed);
  srand48(static_cast<long>(seed));
  // A real store file, so the run also writes through SQLite.
  ASSERT_TRUE(store().open(writableDir() + "settings.db"));
  std::printf("random play: seed %llu from %s\n", static_cast<unsigned long long>(seed), start.name);
  std::fflush(stdout);
  launch();
  if (parentalGate_) store().setBool(keys::parentalGate, true);
  pretendFeedsArrived();
  wait(4.2);  // the splash, then the main menu
  startScreen_ = start;
  if (start.make) {
    note(std::string("start ") + start.name);
    eng::InputRouter::instance().removeAll();  // as every screen does before it leaves
    eng::Engine::instance().replaceStage(start.make(), 0.5f);
    wait(0.6);
  }
  startClass_ = screenClass();
}

// What the feed client stores once both feeds and their pictures are in.
void RandomPlay::pretendFeedsArrived() {
  eng::Settings& s = store();
  // Any picture will do; one of the content's keeps the stored values the
  // same from run to run (a replay compares them).
  const std::string picture = contentDir() + "/home.png";
  s.setBool(keys::downloadBigBanner, true);
  s.setString(keys::ImagePathgameName(1), picture);
  s.setString(keys::BiggBannerlinkget0, "https://games.example/banner");
  s.setBool(keys::downloadmoreapps, true);
  for (int i = 0; i < 11; ++i) {
    s.setString(keys::ImagePathmoregameName(i), picture);
    s.setString(keys::moregamelinkget(i), "https://games.example/more/" + std::to_string(i));
  }
}

void RandomPlay::comeBack() {
  constexpr double kAwaySeconds = 30;
  if (!startScreen_.make || quitting_) return;
  if (screenClass() == startClass_) {
    awaySince_ = -1;
    return;
  }
  if (awaySince_ < 0) awaySince_ = played();
  if (played() - awaySince_ < kAwaySeconds || eng::Engine::instance().inTransition()) return;
  note(std::string("back to ") + startScreen_.name);
  eng::InputRouter::instance().removeAll();
  eng::Engine::instance().replaceStage(startScreen_.make(), 0.5f);
  awaySince_ = -1;
  wait(0.6);
}

void RandomPlay::play(std::uint64_t seed, const StartScreen& start, double seconds) {
  begin(seed, start);
  while (played() < seconds && !HasFailure()) randomGesture();
  if (fingerDown_) touchUp();
  wait(1);
  checkAfterRun();
  summary();
}

void RandomPlay::playAndQuit(std::uint64_t seed, const StartScreen& start, double seconds) {
  begin(seed, start);
  while (played() < seconds && !HasFailure()) randomGesture();
  if (fingerDown_) touchUp();
  if (HasFailure()) return;
  // Let whatever overlay is up settle, open the popup and confirm.
  wait(3);
  eng::Node* yes = nullptr;
  for (int attempt = 0; attempt < 8 && !yes; ++attempt) {
    key(eng::KeyCode::Back);
    wait(0.6);
    std::string error;
    eng::Node* found = eng::findNodeByPath(eng::Engine::instance().runningStage(), "exitMenu/text/yes", &error);
    exitMenu* menu = nullptr;
    for (eng::Node* n = found; n && !menu; n = n->parent()) menu = dynamic_cast<exitMenu*>(n);
    if (menu && menu->showing()) yes = found;
    else wait(2.5);  // a fade or a closed touch gate; the popup may have closed again
  }
  if (!yes) {
    std::string error;
    const bool hasMenu = eng::findNodeByPath(eng::Engine::instance().runningStage(), "exitMenu", &error) != nullptr;
    if (!hasMenu) GTEST_SKIP() << screenClass() << " has no exit menu yet";
    FAIL() << "the exit popup never showed" << where();
  }
  checkAfterRun();
  quitting_ = true;
  note("tap yes");
  const eng::Vec2 at = eng::touchPointOf(*yes);
  touchDown(at);
  touchUp();
  EXPECT_EQ(processExits_, 1) << "\"yes\" did not end the game once" << where();
  EXPECT_TRUE(eng::Engine::instance().ended()) << where();
  // The store was left readable by the quitting game too.
  const auto values = store().dump();
  store().useMemory();
  ASSERT_TRUE(store().open(writableDir() + "settings.db")) << where();
  EXPECT_EQ(store().dump(), values) << where();
}

void RandomPlay::randomGesture() {
  ++gestures_;
  noteScreen();
  comeBack();
  const int pick = below(100);
  if (pick < 40) {  // a tap on something that shows
    eng::Node* n = anyVisible();
    const eng::Vec2 p = pointIn(n);
    note(format("tap %.0f %.0f", p.x, p.y) + (n ? " on " + describe(n) : ""));
    touchDown(p);
    if (below(4) == 0) wait(uniform(0.05, 0.6));  // a finger that rests
    touchUp();
  } else if (pick < 46) {  // a tap anywhere
    const eng::Vec2 p = pointIn(nullptr);
    note(format("tap %.0f %.0f", p.x, p.y));
    touchDown(p);
    touchUp();
  } else if (pick < 60) {  // a drag from one thing to another
    eng::Node* from = anyVisible();
    eng::Node* to = anyVisible();
    const eng::Vec2 a = pointIn(from), b = pointIn(to);
    const int moves = 4 + below(20);
    note(format("drag %.0f %.0f to %.0f %.0f", a.x, a.y, b.x, b.y) + format(" in %.0f moves", moves));
    touchDown(a);
    for (int i = 1; i <= moves && fingerDown_; ++i) touchMove(a + (b - a) * (float(i) / float(moves)));
    if (fingerDown_) touchUp();
  } else if (pick < 65) {  // a rub over something
    eng::Node* from = anyVisible();
    eng::Node* on = anyVisible();
    const eng::Vec2 a = pointIn(from), b = pointIn(on);
    const int moves = 30 + below(300);
    note(format("rub from %.0f %.0f on %.0f %.0f", a.x, a.y, b.x, b.y) + format(" for %.0f moves", moves));
    touchDown(a);
    touchMove(b);
    const double r = uniform(3, 40);
    for (int i = 1; i <= moves && fingerDown_; ++i) {
      const double angle = i * 0.7;
      touchMove({b.x + float(r * std::cos(angle)), b.y + float(r * std::sin(angle))});
    }
    if (fingerDown_) touchUp();
  } else if (pick < 67) {  // two fingers at once, lifted in either order
    const eng::Vec2 a = pointIn(anyVisible()), b = pointIn(anyVisible());
    const bool firstUpFirst = below(2) == 0;
    note(format("two fingers %.0f %.0f and %.0f %.0f", a.x, a.y, b.x, b.y));
    eng::InputRouter& input = eng::InputRouter::instance();
    touchDown(a);
    fingerDown(kSecondFinger, awayFromYes(b));
    step();
    for (int i = 1; i <= 6; ++i) {
      touchMove(a + eng::Vec2{float(i * 3), 0});
      input.injectTouchMove(kSecondFinger, b - eng::Vec2{0, float(i * 3)});
      step();
    }
    if (firstUpFirst) touchUp();
    input.injectTouchUp(kSecondFinger, b - eng::Vec2{0, 18});
    step();
    if (!firstUpFirst) touchUp();
  } else if (pick < 69) {  // the exit popup, which closes the touch gate until it goes
    key(below(3) == 0 ? eng::KeyCode::Backspace : eng::KeyCode::Back);
  } else if (pick < 71) {  // away and back
    const double away = uniform(0.2, 20);
    note(format("background for %.1f s", away));
    eng::AppBase::current()->onBackground();
    wait(away);
    eng::AppBase::current()->onForeground();
  } else if (pick < 93) {
    const double s = uniform(0.05, 1.5);
    note(format("wait %.2f s", s));
    wait(s);
  } else {
    const double s = uniform(2, 8);
    note(format("wait %.1f s", s));
    wait(s);
  }
}

// --- input and time ---------------------------------------------------------------

void RandomPlay::step() {
  eng::Engine& engine = eng::Engine::instance();
  const std::size_t opened = eng::UrlOpener::shared().opened().size();
  engine.step(harness::kFrame);
  // Touches open links as they land; a frame on its own opens none (a
  // passed grown-up check aside, which random play never passes).
  if (eng::UrlOpener::shared().opened().size() != opened)
    ADD_FAILURE() << "\"" << eng::UrlOpener::shared().opened().back() << "\" opened without a touch" << where();
  ++frames_;
  if (eng::ReleasePool::instance().size() != 0)
    ADD_FAILURE() << eng::ReleasePool::instance().size() << " objects left in the release pool after a frame"
                  << where();
  if (!quitting_ && (engine.ended() || processExits_ != 0)) ADD_FAILURE() << "the game ended by itself" << where();
}

void RandomPlay::wait(double seconds) {
  const long long n = std::llround(seconds / harness::kFrame);
  for (long long i = 0; i < n && !HasFailure(); ++i) step();
}

eng::Vec2 RandomPlay::awayFromYes(eng::Vec2 p) {
  std::vector<eng::Rect> forbidden;
  if (!quitting_)
    if (eng::Stage* stage = eng::Engine::instance().runningStage()) collectNamed(stage, "yes", forbidden);
  if (std::none_of(forbidden.begin(), forbidden.end(), [&](const eng::Rect& r) { return r.contains(p); })) return p;
  return pointIn(nullptr);
}

void RandomPlay::touchDown(eng::Vec2 p) {
  // Checked again as the finger lands: the popup may have moved since the
  // point was chosen.
  p = awayFromYes(p);
  fingerDown(kFinger, p);
  fingerDown_ = true;
  step();
}

void RandomPlay::fingerDown(int finger, eng::Vec2 p) {
  std::vector<LinkButton> buttons;
  if (eng::Stage* stage = eng::Engine::instance().runningStage()) collectLinkButtons(stage, buttons);
  const std::size_t before = eng::UrlOpener::shared().opened().size();
  eng::InputRouter::instance().injectTouchDown(finger, p);
  const std::vector<std::string>& opened = eng::UrlOpener::shared().opened();
  for (std::size_t i = before; i < opened.size(); ++i) {
    const bool own = std::any_of(buttons.begin(), buttons.end(), [&](const LinkButton& b) {
      return b.address == opened[i] && b.box.contains(p);
    });
    EXPECT_TRUE(own) << "\"" << opened[i] << "\" opened from a touch at " << p.x << ", " << p.y
                     << ", outside its own button" << where();
  }
}

void RandomPlay::touchMove(eng::Vec2 p) {
  eng::InputRouter::instance().injectTouchMove(kFinger, p);
  step();
}

void RandomPlay::touchUp() {
  const eng::Touch* t = eng::InputRouter::instance().touch(kFinger);
  eng::InputRouter::instance().injectTouchUp(kFinger, t ? t->location() : eng::Vec2{0, 0});
  fingerDown_ = false;
  step();
}

void RandomPlay::key(eng::KeyCode code) {
  note(code == eng::KeyCode::Back ? "key back" : "key backspace");
  eng::InputRouter::instance().injectKeyPress(code);
  step();
  eng::InputRouter::instance().injectKeyRelease(code);
  step();
}

// --- where to touch -------------------------------------------------------------------

std::vector<eng::Node*> RandomPlay::visibleNodes() const {
  std::vector<eng::Node*> out;
  if (eng::Stage* stage = eng::Engine::instance().runningStage()) collect(stage, out);
  return out;
}

eng::Node* RandomPlay::anyVisible() {
  const std::vector<eng::Node*> nodes = visibleNodes();
  if (nodes.empty() || below(10) == 0) return nullptr;  // now and then: anywhere
  // Mostly a node that is moving: the step a screen has armed pulses
  // and a hand hint bobs where a tool goes, so this is how a child finds
  // what comes next.
  if (below(10) < 7) {
    std::vector<eng::Node*> acting;
    const std::vector<eng::Node*> targets = eng::Engine::instance().actions().targets();
    for (eng::Node* n : nodes)
      if (std::find(targets.begin(), targets.end(), n) != targets.end()) acting.push_back(n);
    // Small ones first: the pulsing button or the bobbing hand, not the
    // whole scene a timeline plays on.
    if (!acting.empty()) {
      std::vector<double> weights;
      for (eng::Node* n : acting) {
        const eng::Rect box = n->worldBoundingBox();
        weights.push_back(1 / std::max(100.0, double(box.size.width) * double(box.size.height)));
      }
      std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
      return acting[pick(rng_)];
    }
  }
  return nodes[static_cast<std::size_t>(below(static_cast<int>(nodes.size())))];
}

eng::Vec2 RandomPlay::pointIn(const eng::Node* node) {
  eng::Rect area = kScreen;
  if (node) {
    const eng::Rect box = node->worldBoundingBox();
    const float x0 = std::max(box.minX(), 0.0f), y0 = std::max(box.minY(), 0.0f);
    const float x1 = std::min(box.maxX(), 960.0f), y1 = std::min(box.maxY(), 640.0f);
    if (x1 > x0 && y1 > y0) area = {x0, y0, x1 - x0, y1 - y0};
  }
  // The exit popup's "yes" ends the game as the finger touches it, shown or
  // not; only the one run that quits may touch it.
  std::vector<eng::Rect> forbidden;
  if (eng::Stage* stage = eng::Engine::instance().runningStage()) collectNamed(stage, "yes", forbidden);
  for (int attempt = 0; attempt < 50; ++attempt) {
    const eng::Vec2 p{float(uniform(area.minX(), area.maxX())), float(uniform(area.minY(), area.maxY()))};
    if (std::none_of(forbidden.begin(), forbidden.end(), [&](const eng::Rect& r) { return r.contains(p); }))
      return p;
    area = kScreen;  // the node lies under "yes": anywhere else will do
  }
  return {1, 1};
}

// --- checks ------------------------------------------------------------------------------

void RandomPlay::checkAfterRun() {
  if (HasFailure()) return;
  eng::Engine& engine = eng::Engine::instance();
  eng::Stage* stage = engine.runningStage();
  ASSERT_NE(stage, nullptr) << where();
  for (eng::Node* n : eng::InputRouter::instance().listenerNodes())
    EXPECT_TRUE(n->referenceCount() > 0 && inTree(n, stage))
        << "a listener is left on " << describe(n) << ", which is not on the running stage" << where();
  for (eng::Node* n : engine.actions().targets())
    EXPECT_TRUE(inTree(n, stage)) << "an action is left on " << describe(n) << ", outside the running stage"
                                  << where();
  if (parentalGate_ && !eng::UrlOpener::shared().opened().empty())
    ADD_FAILURE() << "\"" << eng::UrlOpener::shared().opened().front() << "\" opened past the grown-up check"
                  << where();
  // What the game holds must come back from the file.
  const auto values = store().dump();
  clearLog();
  store().useMemory();
  ASSERT_TRUE(store().open(writableDir() + "settings.db")) << where();
  EXPECT_EQ(store().dump(), values) << "the stored settings did not come back from their file" << where();
  EXPECT_FALSE(loggedContaining("settings:")) << logLines().front() << where();
}

// --- reports ----------------------------------------------------------------------------

void RandomPlay::noteScreen() {
  // Every screen layer on the stage: the screen and the overlays over it.
  std::vector<eng::Node*> todo;
  if (eng::Stage* stage = eng::Engine::instance().runningStage()) todo.push_back(stage);
  while (!todo.empty()) {
    eng::Node* n = todo.back();
    todo.pop_back();
    if (dynamic_cast<eng::Screen*>(n) && std::find(screensSeen_.begin(), screensSeen_.end(), n->className()) ==
                                             screensSeen_.end())
      screensSeen_.push_back(n->className());
    todo.insert(todo.end(), n->children().begin(), n->children().end());
  }
}

void RandomPlay::summary() const {
  std::string screens;
  for (const std::string& s : screensSeen_) screens += (screens.empty() ? "" : ", ") + s;
  // A digest of everything the game did (its platform calls in order) and
  // of what it stored: two runs of one seed must print the same.
  std::uint64_t digest = 1469598103934665603ULL;
  auto mix = [&](const std::string& text) {
    for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ULL;
    digest = (digest ^ 0xff) * 1099511628211ULL;
  };
  for (const std::string& t : traces()) mix(t);
  if (std::getenv("CORAL_PLAY_TRACES"))
    for (const std::string& t : traces()) std::printf("  %s\n", t.c_str());
  for (const auto& [key, value] : eng::Settings::instance().dump()) mix(key + "=" + value);
  std::printf("random play: seed %llu: %.0f s of game time, %ld gestures, %zu platform calls, digest %016llx, "
              "screens %s\n",
              static_cast<unsigned long long>(seed_), played(), gestures_, traces().size(),
              static_cast<unsigned long long>(digest), screens.c_str());
  std::fflush(stdout);
}

void RandomPlay::note(const std::string& what) {
  recent_.push_back(format("%.2f s: ", played()) + what);
  if (recent_.size() > kRecent) recent_.pop_front();
}

std::string RandomPlay::where() const {
  std::ostringstream out;
  out << "\n  seed " << seed_ << " from " << start_ << ", at " << format("%.2f", played())
      << " s of game time (replay: CORAL_PLAY_SEED=" << seed_ << " CORAL_PLAY_SECONDS=" << format("%.0f", played() + 1)
      << " play_tests --gtest_filter='RandomPlayRun.FromTheEnvironment'); the last steps:";
  for (const std::string& r : recent_) out << "\n    " << r;
  return out.str();
}

}  // namespace randomplay
