// The level-up menu every activity shows over itself when it is finished:
// the popup comes in with two heart bursts and the congratulation sound,
// and 1.48 s later home, replay and next (by activity number) are live.
//
// The activity adds the layer at local z 20 over its own layer and calls
// showLevel(); the last activity also calls removenextbutton().
#pragma once

#include "engine/input/listeners.h"
#include "engine/scene/stage.h"
#include "game/app/music.h"

namespace eng {
class ButtonMenu;
class Emitter;
class Picture;
class Timeline;
}  // namespace eng

class LevelUp : public eng::Screen, public Music {
 public:
  // Callers pass no menu, their own layer and their activity number 1 to 4.
  static LevelUp* createLevelUp(eng::ButtonMenu* menu, eng::Node* layer, int activity);
  static LevelUp* create(eng::ButtonMenu* menu, eng::Node* layer, int activity);
  bool init(eng::ButtonMenu* menu, eng::Node* layer, int activity);

  // The celebration; the buttons are live when it ends, 1.48 s later.
  void showLevel();
  // Takes the next button (and the camera beside it) away and shows the
  // last activity's text.
  void removenextbutton();
  // Switches to activity n (1 to 4); any other number does nothing.
  void runSceneNumber(int n);

  int activity() const { return activity_; }
  bool ready() const { return ready_; }

 private:
  bool onTouchBegan(const eng::Touch& touch);

  eng::Node* layer_ = nullptr;  // the activity's layer; not owned
  eng::Node* replay_ = nullptr;
  eng::Node* home_ = nullptr;
  eng::Node* next_ = nullptr;
  eng::Node* capture_ = nullptr;  // the camera picture; no touch handling here
  eng::Picture* text_ = nullptr;
  int activity_ = 0;
  eng::Node* menu_ = nullptr;  // root of "levelUpMenu_0.csb", owned by this layer
  eng::Timeline* menuTimeline_ = nullptr;
  eng::Emitter* heart0_ = nullptr;
  eng::Emitter* heart1_ = nullptr;
  eng::Emitter* star_ = nullptr;  // never started
  bool ready_ = false;
};
