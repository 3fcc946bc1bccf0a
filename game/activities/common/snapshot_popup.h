// The snapshot popup of the two last activities: the camera button hides
// the scene's buttons and captures the screen into "GalleryImageName.png" in
// the writable directory; the popup from "snapShot.csb" then slides in with
// that picture, and its save and cross buttons slide it out again and bring
// the buttons back. It lies below the screen until then, so its pictures are
// decoded only when it first slides in.
//
// A scene owns one and supplies what differs between the scenes: whether
// the popup's timeline is paused at frame 0 when it is built, which of its
// nodes the capture hides and the buttons show again, and (dress-up) the
// save sound. The popup keeps no pose flag: save and cross are tested on
// every touch, and the file's rest pose keeps them off screen.
#pragma once

#include <functional>
#include <string>

#include "engine/base/geometry.h"

namespace eng {
class Node;
class Picture;
class Timeline;
}  // namespace eng
class Music;

namespace activity {

class SnapshotPopup {
 public:
  static constexpr const char* kFile = "snapShot.csb";
  static constexpr const char* kCaptureFile = "GalleryImageName.png";
  static constexpr int kLocalZ = 3;

  // Loads the popup and adds it to `layer` at local z 3. `sound` is the
  // scene's own sound service (the touch gate and the sounds go through
  // it). `showButtons` shows the scene's buttons again when save or cross
  // is hit.
  void build(eng::Node* layer, Music& sound, bool pauseAtFrameZero, std::function<void()> showButtons);

  // The camera was tapped: closes the touch gate, plays the camera and
  // completion sounds, `hideButtons()`, empties the picture cache (so the new
  // file is read, not the last capture) and starts the capture. `done` is the
  // scene's onScreenShot, which calls onCaptured.
  void startCapture(const std::function<void()>& hideButtons,
                    std::function<void(bool succeeded, const std::string& path)> done);
  // The body of the scene's onScreenShot: on success slides the popup in
  // with the new picture and reopens the gate after 3.5 s; on failure only
  // reopens the gate after 0.2 s.
  void onCaptured(bool succeeded, const std::string& path);

  enum class Hit { None, Save, Cross };
  // Tests save, then cross, against the touch's GL point converted into the
  // frame's space. A hit shows the scene's buttons and plays "snapOut";
  // the cross also plays its press feedback.
  Hit touch(eng::Vec2 glPoint);

  eng::Node* popup() const { return popup_; }
  eng::Picture* picture() const { return picture_; }
  eng::Node* saveButton() const { return save_; }
  eng::Node* crossButton() const { return cross_; }
  eng::Timeline* timeline() const { return timeline_; }

 private:
  bool hits(eng::Node* button, eng::Vec2 glPoint) const;

  eng::Node* layer_ = nullptr;  // the scene layer; not owned
  Music* sound_ = nullptr;      // the scene seen as its sound service
  std::function<void()> showButtons_;
  eng::Node* popup_ = nullptr;      // owned by the layer
  eng::Node* frame_ = nullptr;      // owned by the popup tree
  eng::Picture* picture_ = nullptr;
  eng::Node* save_ = nullptr;
  eng::Node* cross_ = nullptr;
  eng::Timeline* timeline_ = nullptr;  // runs on the popup
};

}  // namespace activity
