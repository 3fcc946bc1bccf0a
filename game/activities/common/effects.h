// The effects every activity uses, written once: the pulse that marks an
// armed node, the cheer and the celebration burst, the hand hint, the touch
// trail, the rub progress bar and the move that sends a tool home.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/geometry.h"

namespace eng {
class Emitter;
class Node;
}  // namespace eng
class Music;

namespace activity {

// The breathing pulse of an armed node: Music::scaleUpDown(node, 0.3, 1.1, 1.0),
// until the node's actions are stopped.
void pulse(Music& sound, eng::Node* node);

// Plays "sounds/Exp/" + n + ".mp3" once, n = lrand48() mod 13. Returns n.
int cheer(Music& sound);

// Stops all effects, restarts the explosion and cheers.
void celebrationBurst(Music& sound, eng::Emitter* explosion);

// The two particle systems every activity has, both at (480, 320) and
// stopped: the explosion of the celebration burst and the trail that follows
// the finger. Added to `layer` at the given local z-orders.
struct Particles {
  eng::Emitter* explosion = nullptr;  // owned by the layer
  eng::Emitter* trail = nullptr;      // owned by the layer
};
Particles addParticles(eng::Node* layer, int explosionZ, int trailZ);

// The hand that shows where to drag or rub: "hand-XS.png" bobbing forever
// (Music::shakeNodeEase(hand, 0, -5, 0.5)), hidden until shown at a place.
class HandHint {
 public:
  // Creates the hand, hidden, on `layer` at local z `z`: a holder named
  // "handHint" that is placed and shown, with the bobbing picture "hand".
  void create(Music& sound, eng::Node* layer, int z);
  void showAt(eng::Vec2 place);
  void hide();
  // The holder.
  eng::Node* node() const { return hand_; }

 private:
  eng::Node* hand_ = nullptr;  // owned by the layer
};

// The rub progress bar: the scene-file node "bar" whose child "inner" grows
// horizontally by 0.004 per overlapping move. The step is added in double
// and the sum stored in float, so 250 moves fill the bar exactly and the
// 251st completes it.
class RubBar {
 public:
  // `bar` is the scene's "bar" node; its "inner" child is looked up here.
  void attach(eng::Node* bar);
  void show();
  // Hides the bar and empties it.
  void emptyAndHide();
  // One overlapping move. True when the bar was already full (the rub is
  // complete).
  bool advance();
  float fill() const;
  eng::Node* bar() const { return bar_; }

  static constexpr double kStep = 0.004;

 private:
  eng::Node* bar_ = nullptr;    // owned by the scene tree
  eng::Node* inner_ = nullptr;  // owned by the scene tree
};

// The physics edge of the screen: an edge box of the visible size (default
// material, border 3) on a node named "edgeBox" at the visible centre, added
// to `layer` at local z 0.
void addEdgeBox(eng::Node* layer);

// Sends a released tool home: a move of `seconds` to `home`.
void sendHome(eng::Node* tool, eng::Vec2 home, float seconds = 0.2f);

// Sends a released tool home and, `wait` seconds after it has arrived, runs
// `then`: one sequence [move to `home` in `seconds`; wait; then] on the tool,
// so it ends when the tool's actions are stopped.
void sendHomeThen(eng::Node* tool, eng::Vec2 home, float seconds, float wait, std::function<void()> then);

// Moves a tool to `place` in `seconds` as a release's way home does, so that
// `pickedUpAgain` ends the move and leaves the tool in the hand.
void sendAway(eng::Node* tool, eng::Vec2 place, float seconds);

// Sends a released tool home and runs its follow-up on the layer, not on
// the tool: the tool moves to `home` in `seconds` and, `wait` seconds after
// the release, the layer runs `then` (the tool's hint loop or pulse, or
// hiding it). `slot` (0 to 15) tells apart the tools whose follow-ups may be
// pending at the same time, such as litter items that are all pickable.
void sendHomeThenOnLayer(eng::Node* layer, int slot, eng::Node* tool, eng::Vec2 home, float seconds, float wait,
                         std::function<void()> then);

// The tool of `slot` picked up again: its way home and the follow-up that
// its release left on the layer end here, so that neither moves, hides,
// blinks nor pulses it in the hand. Its next release schedules its own. What
// else runs on the tool or the layer goes on.
void pickedUpAgain(eng::Node* layer, int slot, eng::Node* tool);

// The hand hint's bob for a hand the scene file already holds (a mark that
// shows where a tool or a picture goes): hides it and starts the endless
// Music::shakeNodeEase(hand, 0, -5, 0.5); the scene shows it when it is due.
void bobAsHandHint(Music& sound, eng::Node* hand);

}  // namespace activity
