// Step-event tables: what the child sees and hears at each step of a
// screen, and when the next step becomes ready. A table is written from
// the screen's script; the fixture plays it by touch and compares every row
// with the sounds the recording audio backend saw and the timeline calls
// the timeline observer saw, and names the first row that differs.
//
// A row: the child's gestures (the trigger), the seconds from the trigger
// until the next row's trigger works, the sounds started (file and loop
// flag, in order), the timeline calls (file, animation and loop flag, or a
// pause frame, in order) and where the hand hint is once the first gesture
// has touched down. Readiness is checked by touch: a moment before the
// time, the next row's first touch must start nothing (no sound, no
// timeline call, the hand hint unmoved); a moment after, the next row's
// gestures must produce that row's events.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "tests/game/game_fixture.h"

namespace steptable {

// A sound started: an effect or music. A file ending in "*" stands for any
// file that begins so (the celebration's random "sounds/Exp/" + n).
struct Sound {
  std::string file;
  bool loop = false;
};
inline Sound once(std::string file) { return {std::move(file), false}; }
inline Sound looped(std::string file) { return {std::move(file), true}; }
inline Sound cheer() { return once("sounds/Exp/*"); }

// A timeline call: a play (animation, loop) or a go-to-frame-and-pause.
struct Anim {
  std::string file;
  std::string animation;  // empty: a pause at `frame`, or where it is when `frame` < 0
  bool loop = false;
  float frame = 0;
};
inline Anim play(std::string file, std::string name) { return {std::move(file), std::move(name), false, 0}; }
inline Anim loop(std::string file, std::string name) { return {std::move(file), std::move(name), true, 0}; }
inline Anim pauseAt(std::string file, float frame) { return {std::move(file), "", false, frame}; }
// The timeline stopped where it is (a frame below 0 stands for that).
inline Anim halted(std::string file) { return {std::move(file), "", false, -1}; }

// One gesture of the child, on nodes named by path.
struct Gesture {
  enum class Kind { Tap, Drag, Rub, TapAt };
  Kind kind = Kind::Tap;
  std::string node;    // what is touched first
  std::string target;  // Drag, Rub: where the finger goes
  int moves = 0;       // Rub: overlapping moves
  eng::Vec2 at{};      // TapAt: a point
};
inline Gesture tap(std::string node) { return {Gesture::Kind::Tap, std::move(node), "", 0, {}}; }
inline Gesture tapAt(eng::Vec2 at) { return {Gesture::Kind::TapAt, "", "", 0, at}; }
// Finger down on the tool, one move onto the target's centre, finger up.
inline Gesture drag(std::string tool, std::string target) {
  return {Gesture::Kind::Drag, std::move(tool), std::move(target), 0, {}};
}
// Finger down on the tool, `moves` moves inside the target's box, up. A rub
// from an empty bar completes on its 251st overlapping move.
inline Gesture rub(std::string tool, std::string target, int moves = 251) {
  return {Gesture::Kind::Rub, std::move(tool), std::move(target), moves, {}};
}

// Where the hand hint is right after the row's first touch came down.
struct Hand {
  enum class Kind { Unchecked, Hidden, At };
  Kind kind = Kind::Unchecked;
  eng::Vec2 at{};
};
inline Hand handAt(float x, float y) { return {Hand::Kind::At, {x, y}}; }
inline Hand noHand() { return {Hand::Kind::Hidden, {}}; }

struct Row {
  std::string step;
  std::vector<Gesture> acts;  // none: the row's trigger is the previous row's readiness
  double ready = 0;           // seconds from the trigger until the next row's trigger works
  std::vector<Sound> sounds;
  std::vector<Anim> anims;
  Hand hand{};
  // The next row's trigger works at once (a choice that may be made
  // again): `ready` is only how long this row's events run, not probed.
  bool readyAtOnce = false;
  // Seconds more that the child waits before the next row; what happens in
  // them belongs to this row.
  double linger = 0;
};

// A button that, once the row named `after` has played, starts nothing
// when it is tapped again before any later row.
struct SecondTap {
  std::string after;  // a row's step
  Gesture tap;
};

// The recorded calls since the last mark, as text lines for messages.
struct Recorded {
  std::vector<std::string> sounds;
  std::vector<std::string> anims;
};

class StepTable : public gametest::GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Plays the rows in order from the current state; stops at the first row
  // that differs and fails the test naming it. `after` is a touch that the
  // last row's readiness is probed with (none: not probed). Returns
  // whether every row matched.
  // With `secondTaps`, each used button is tapped again before every later
  // row and must start nothing.
  bool playRows(const std::vector<Row>& rows, const std::optional<Gesture>& after = std::nullopt,
                const std::vector<SecondTap>& secondTaps = {});

  // playRows up to the level-up menu; then, once the menu is ready, a touch
  // beside its buttons plays the selection sound.
  void playToTheLevelUpMenu(const std::vector<Row>& rows);

  // Performs a gesture; returns the game time of its decisive frame (the
  // tap's touch-down, the drag's move onto the target, the rub's last move).
  double perform(const Gesture& g, const std::function<void()>& afterDown = {});
  // A touch by the gesture's first finger-down and up: true when it
  // started nothing (no sound, no timeline call, the hand hint unmoved).
  bool startsNothing(const Gesture& g, std::string* what = nullptr);

  // Forgets what was recorded so far; the calls after the mark are read.
  void mark();
  Recorded since() const;
  // Whether the recorded calls since the mark match; else the reason.
  static bool matches(const Recorded& got, const std::vector<Sound>& sounds, const std::vector<Anim>& anims,
                      std::string* why);
  static std::string text(const Sound& s);
  static std::string text(const Anim& a);
  void advanceTo(double time);
  double now() const;
  // Touch down and one frame; notes the big banner's selection sound.
  void touchDown(eng::Vec2 at);

 private:
  std::vector<std::string> anims_;
  std::set<std::size_t> bannerSounds_;  // indices of recorded calls the banner made
};

}  // namespace steptable
