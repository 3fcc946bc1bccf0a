// A button shown as a picture: a normal picture, and a selected one shown
// while a finger rests on it. A button lives in a ButtonMenu, which decides
// when it is selected and when it fires.
//
// The pictures are children of the button, placed at its lower left corner;
// the button's content size is the normal picture's, and its default anchor
// is the centre. One picture may serve as both normal and selected.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/node.h"

namespace eng {

class Picture;

class PictureButton : public Node {
 public:
  // Receives the button that fired.
  using Callback = std::function<void(PictureButton* sender)>;

  // Pictures by file name (a content fault when one is missing). An empty
  // selected name uses the normal picture for both.
  static PictureButton* create(const std::string& normalFile, const std::string& selectedFile,
                               Callback callback = {});
  // Pictures already made; `selected` may be null or the same as `normal`.
  static PictureButton* createWithPictures(Picture* normal, Picture* selected, Callback callback = {});
  bool init(Picture* normal, Picture* selected, Callback callback);

  // Replace a picture; the content size follows the normal one. A picture
  // that already sits elsewhere in a tree is refused with a log line.
  void setNormalPicture(Picture* picture);
  void setSelectedPicture(Picture* picture);
  void setNormalPicture(const std::string& file);
  void setSelectedPicture(const std::string& file);
  Picture* normalPicture() const { return normal_; }
  Picture* selectedPicture() const { return selected_; }

  void setCallback(Callback callback) { callback_ = std::move(callback); }

  // A disabled button is not selected and does not fire.
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

  bool selected() const { return selected_state_; }
  void select();
  void unselect();
  // Calls the callback when enabled (the menu calls it on a release inside).
  void activate();

  // True when the design-space point lies on the button's content rectangle.
  bool contains(Vec2 designPoint) const;

 private:
  void replace(Picture*& slot, Picture* picture);
  void showState();

  Picture* normal_ = nullptr;    // children of this node
  Picture* selected_ = nullptr;
  Callback callback_;
  bool enabled_ = true;
  bool selected_state_ = false;
};

}  // namespace eng
