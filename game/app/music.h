// The small service every screen is: background music and effects, the
// sound button with its stored switch, the touch gate, the scene switch and
// the node effects (breathing pulse, shake, eye mover).
//
// Screens derive from an engine screen and from Music, and call these on
// themselves. All instances share their state through the stored settings,
// so a change made on one screen is seen by the next.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/geometry.h"

namespace eng {
class Node;
class Stage;
class ButtonMenu;
class PictureButton;
}  // namespace eng

class Music {
 public:
  Music();
  ~Music() = default;

  // --- sound ----------------------------------------------------------------
  void playbackGroundMusic(const std::string& file);
  void setbackGroundMusicVolume(float volume);
  // Effects play whatever the sound switch says: it governs music only.
  std::uint32_t playEffect(const std::string& file, bool loop = false);
  void stopAllEffect();

  // --- sound button ---------------------------------------------------------
  void addSoundButton(eng::Vec2 position, eng::Node* layer);
  void addSoundButton(float x, float y, eng::Node* layer);
  void menuSoundCallback(eng::PictureButton* sender);
  void toggleSound();
  void showSoundBtn();
  void hideSoundBtn();

  // --- touch gate and scene switch -------------------------------------------
  void enableSceneTouch();
  void disableSceneTouch();
  bool isSceneTouchEnable();
  // Replaces the running scene through a 0.5 s fade through black.
  void runScene(eng::Stage* scene);
  void runWithInterScene(eng::Stage* scene);

  // --- node effects -----------------------------------------------------------
  // Forever: [wait t; scale to s1 over t; wait t; scale to s2 over t], the
  // whole 4t round eased with bounce in-out.
  void scaleUpDown(eng::Node* node, float t, float s1, float s2);
  // Forever: [move by (dx, dy) over t; move back over t], eased exponential in-out.
  void shakeNodeEase(eng::Node* node, float dx, float dy, float t);
  // Turns a pupil towards the target point (see music.cpp for the cases).
  void iMover(float d, eng::Node* node, eng::Vec2 base, eng::Vec2 target);
  // Quadrant 1-4 of b as seen from a (y up), 0 when they share an x or a y.
  int getQuardent(eng::Vec2 a, eng::Vec2 b);

  bool soundOn() const { return soundFlag_; }
  eng::PictureButton* soundButton() const { return soundButton_; }

 private:
  bool soundFlag_ = true;
  eng::PictureButton* soundButton_ = nullptr;  // owned by the scene graph
  eng::ButtonMenu* soundMenu_ = nullptr;    // owned by the owner layer
};
