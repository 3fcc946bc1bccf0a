/*
 * Builds effects and tool movements from engine actions, emitters and Music calls. The free
 * functions keep no state: a release is known only by its action tags, which sendAway and
 * sendHomeThenOnLayer set and pickedUpAgain uses to stop it. HandHint and RubBar hold plain
 * pointers to nodes they do not own, so create or attach must come before their other methods, and
 * the nodes must still exist when those are called.
 */
#include "game/activities/common/effects.h"

#include <cstdlib>

#include "engine/action/action.h"
#include "engine/core/engine.h"
#include "engine/particles/emitter.h"
#include "engine/physics/physics_body.h"
#include "engine/scene/picture.h"
#include "game/app/music.h"

namespace act = eng::act;

namespace activity {

void pulse(Music& sound, eng::Node* node) { sound.scaleUpDown(node, 0.3f, 1.1f, 1.0f); }

int cheer(Music& sound) {
  // lrand48 never returns a negative number, so n is 0 to 12.
  const int n = static_cast<int>(lrand48() % 13);
  sound.playEffect("sounds/Exp/" + std::to_string(n) + ".mp3");
  return n;
}

void celebrationBurst(Music& sound, eng::Emitter* explosion) {
  // Stopping comes first, because afterwards it would silence the cheer too.
  sound.stopAllEffect();
  explosion->reset();
  cheer(sound);
}

Particles addParticles(eng::Node* layer, int explosionZ, int trailZ) {
  Particles p;
  p.explosion = eng::Emitter::create("particles/explosion.plist");
  p.explosion->setPosition(480, 320);
  p.explosion->stop();
  layer->addChild(p.explosion, explosionZ, "explosion");
  p.trail = eng::Emitter::create("particles/moveParticle.plist");
  p.trail->setPosition(480, 320);
  p.trail->stop();
  layer->addChild(p.trail, trailZ, "touchTrail");
  return p;
}

void HandHint::create(Music& sound, eng::Node* layer, int z) {
  // The bob moves the picture inside a holder, so placing the holder never
  // fights the bob (a move action starts from where the node was).
  hand_ = eng::Node::create();
  eng::Picture* picture = eng::Picture::create("hand-XS.png");
  hand_->addChild(picture, 0, "hand");
  sound.shakeNodeEase(picture, 0, -5, 0.5f);
  hand_->setVisible(false);
  layer->addChild(hand_, z, "handHint");
}

void HandHint::showAt(eng::Vec2 place) {
  hand_->setPosition(place);
  hand_->setVisible(true);
}

void HandHint::hide() { hand_->setVisible(false); }

void RubBar::attach(eng::Node* bar) {
  bar_ = bar;
  // The other methods use inner_ without a check, so the bar must have this child.
  inner_ = bar->child("inner");
}

void RubBar::show() { bar_->setVisible(true); }

void RubBar::emptyAndHide() {
  inner_->setScaleX(0);
  bar_->setVisible(false);
}

bool RubBar::advance() {
  // The test comes before the step, so the call that fills the bar still returns false. From 0.998
  // the scale grows to about 1.002 with false; the next call returns true and leaves it there.
  if (inner_->scaleX() >= 1.0f) return true;
  inner_->setScaleX(static_cast<float>(static_cast<double>(inner_->scaleX()) + kStep));
  return false;
}

float RubBar::fill() const { return inner_->scaleX(); }

void addEdgeBox(eng::Node* layer) {
  const eng::Engine& engine = eng::Engine::instance();
  const eng::Size visible = engine.visibleSize();
  const eng::Vec2 origin = engine.visibleOrigin();
  eng::Node* edge = eng::Node::create();
  // The visible area need not start at (0, 0): an origin of (0, 40) with a size of 960 by 560
  // gives the centre (480, 320).
  edge->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
  edge->setPhysicsBody(eng::PhysicsBody::createEdgeBox(visible, eng::PhysicsMaterial{}, 3));
  layer->addChild(edge, 0, "edgeBox");
}

void sendHome(eng::Node* tool, eng::Vec2 home, float seconds) { tool->runAction(act::moveTo(seconds, home)); }

void sendHomeThen(eng::Node* tool, eng::Vec2 home, float seconds, float wait, std::function<void()> then) {
  tool->runAction(act::sequence({act::moveTo(seconds, home), act::delay(wait), act::call(std::move(then))}));
}

namespace {
// Tags of a release's actions: the move home on the tool, and the follow-up
// on the layer (one per slot).
constexpr int kWayHomeTag = 0x40e0;
// The slot is added to this base, so slots 0 to 15 use 0x40f0 to 0x40ff, clear of the move's tag.
constexpr int kFollowUpTag = 0x40f0;
}  // namespace

// A move already running is not stopped here; call pickedUpAgain before the next release, or two
// moves would pull at the tool.
void sendAway(eng::Node* tool, eng::Vec2 place, float seconds) {
  eng::Action* move = act::moveTo(seconds, place);
  move->setTag(kWayHomeTag);
  tool->runAction(move);
}

void sendHomeThenOnLayer(eng::Node* layer, int slot, eng::Node* tool, eng::Vec2 home, float seconds, float wait,
                         std::function<void()> then) {
  sendAway(tool, home, seconds);
  // The wait starts together with the move, not on arrival: with `seconds` 0.2 and `wait` 0.1,
  // `then` runs halfway home. Stopping the tool's actions does not cancel it, since it runs on the
  // layer.
  eng::Action* followUp = act::sequence({act::delay(wait), act::call(std::move(then))});
  followUp->setTag(kFollowUpTag + slot);
  layer->runAction(followUp);
}

void pickedUpAgain(eng::Node* layer, int slot, eng::Node* tool) {
  // The two actions run on different nodes, so both need stopping. `slot` must be the one given at
  // the release, or the follow-up still fires.
  tool->stopActionsByTag(kWayHomeTag);
  layer->stopActionsByTag(kFollowUpTag + slot);
}

void bobAsHandHint(Music& sound, eng::Node* hand) {
  hand->setVisible(false);
  sound.shakeNodeEase(hand, 0, -5, 0.5f);
}

}  // namespace activity
