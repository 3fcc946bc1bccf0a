// The values input listeners receive: a touch with its locations, key codes,
// and accelerometer readings.
//
// A touch carries its location in view pixels (origin at the top left of the
// window's frame, y down), as the window reported it, and the same point in
// design space (origin lower left, y up) through the engine's exact-fit
// mapping, taken when the event arrived.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/geometry.h"

namespace eng {

class Node;

class Touch {
 public:
  Touch() = default;
  Touch(int id, Vec2 view, Vec2 design) : id_(id), view_(view), prevView_(view), startView_(view),
                                          design_(design), prevDesign_(design), startDesign_(design) {}

  int id() const { return id_; }

  // View pixels: where the window saw the finger.
  Vec2 viewLocation() const { return view_; }
  Vec2 previousViewLocation() const { return prevView_; }
  Vec2 startViewLocation() const { return startView_; }

  // Design space. The previous location is the one of the touch's previous
  // event (the same as the location for a touch that just began).
  Vec2 location() const { return design_; }
  Vec2 previousLocation() const { return prevDesign_; }
  Vec2 startLocation() const { return startDesign_; }
  Vec2 delta() const { return design_ - prevDesign_; }

  // The location in the node's own space (design space through the node's
  // world transform).
  Vec2 locationIn(const Node& node) const;
  Vec2 previousLocationIn(const Node& node) const;

  // The finger moved on: the current location becomes the previous one.
  void moveTo(Vec2 view, Vec2 design) {
    prevView_ = view_;
    prevDesign_ = design_;
    view_ = view;
    design_ = design;
  }

 private:
  int id_ = 0;
  Vec2 view_, prevView_, startView_;
  Vec2 design_, prevDesign_, startDesign_;
};

// Key codes. The device's back key and the desktop's escape key are the same
// code, `Back`; backspace has its own.
enum class KeyCode {
  Unknown = 0,
  Back,
  Backspace,
  Enter,
  Space,
  Tab,
  Menu,
  Left,
  Right,
  Up,
  Down,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Lower-case names: "back" (also "escape"), "backspace", "enter", "space",
// "tab", "menu", "left", "right", "up", "down", "a".."z", "0".."9", "f1".."f12".
// Unknown names give KeyCode::Unknown.
KeyCode keyFromName(std::string_view name);
std::string keyName(KeyCode code);

// One accelerometer reading in units of g, with its time in seconds.
struct Acceleration {
  double x = 0, y = 0, z = 0;
  double timestamp = 0;
};

}  // namespace eng
