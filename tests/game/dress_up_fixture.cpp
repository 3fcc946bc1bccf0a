/*
 * Plays the dress-up scene through touches on named nodes, then advances time past the animation
 * each touch starts, so the next target is live. The stages build on each other: start, at least
 * one dress, finishDressing, writeLetter, then feed from food 0 upward. Nodes and the scene are
 * looked up afresh on each call; no state is kept here.
 */
#include "tests/game/dress_up_fixture.h"

#include "engine/files/content_paths.h"
#include "engine/scene/stage.h"
#include "engine/script/node_path.h"

namespace gametest {

void DressUpTest::useGamePaths() {
  for (const char* dir : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"})
    eng::ContentPaths::instance().addSearchPath(dir);
}

void DressUpTest::start(bool open) {
  useGamePaths();
  run(GamePlayScenceDressUp::createScene());
  frames(1);
  if (!open) return;
  closeBigBanner();
  advance(2.6);  // the first panel comes in and its buttons go live
  // A fatal failure here returns from start only; the calling test goes on.
  ASSERT_TRUE(scene()->categoryEnabled(0));
}

GamePlayScenceDressUp* DressUpTest::scene() const {
  eng::Stage* stage = eng::Engine::instance().runningStage();
  if (!stage) return nullptr;
  for (eng::Node* c : stage->children())
    if (auto* s = dynamic_cast<GamePlayScenceDressUp*>(c)) return s;
  return nullptr;
}

eng::Vec2 DressUpTest::at(const std::string& path) const {
  eng::Node* n = node(path);
  // A missing node yields a point outside the screen instead of a crash.
  return n ? eng::touchPointOf(*n) : eng::Vec2{-100, -100};
}

void DressUpTest::switchPanel(int k) {
  // Panels count from 0 but button names from 1: k = 1 taps GirlBtn2.
  tapNode("GirlBtn" + std::to_string(k + 1));
  advance(2.1);
}

void DressUpTest::dress(int c, int k) {
  const int panel = c < 4 ? 0 : 1;
  if (scene()->currentPanel() != panel) switchPanel(panel);
  tapNode("btn" + std::to_string(c));
  // One button turns the page both ways, so it is tapped only when the page differs: k = 4 on page
  // 0 taps, on page 1 does not.
  if ((k >= 3) != (scene()->trayPage() == 1)) tapNode("girdbtn1");
  drag(at("tray" + std::to_string(c) + "_" + std::to_string(k)), at("applyitem" + std::to_string(c)));
  advance(1.1);
}

void DressUpTest::finishDressing() {
  tapNode("donebtn");
  advance(6.1);
}

void DressUpTest::writeLetter() {
  for (int k = 0; k < 3; ++k) {
    tapNode("pen");
    advance(k < 2 ? 5.6 : 13.6);
  }
}

std::string DressUpTest::mouthOf(int f) {
  // Indexed by food, so f must be 0 to 6.
  static const char* const mouths[] = {"dummy0", "dummy1", "dummy0", "dummy1", "dummy2", "dummy2", "dummy0"};
  return mouths[f];
}

void DressUpTest::feed(int f) {
  drag(at("item" + std::to_string(f)), at(mouthOf(f)));
  advance(f < 6 ? 3.6 : 6.8);
}

int DressUpTest::timesPlayed(const std::string& file) const {
  int times = 0;
  for (const eng::AudioCall& call : eng::RecordingAudio::shared()->calls())
    times += call.kind == eng::AudioCall::Kind::PlayEffect && call.file == file;
  return times;
}

}  // namespace gametest
