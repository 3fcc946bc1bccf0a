/*
 * Keeps a button's pictures as children and shows one of them according to the selected state.
 * Each picture change goes through replace, which takes or refuses the picture, and then
 * showState, which sets the visibility. select, unselect and setEnabled change flags and refresh
 * through showState, while activate runs the callback without looking at the selected state.
 */
#include "engine/ui/picture_button.h"

#include <memory>

#include "engine/base/log.h"
#include "engine/scene/picture.h"

namespace eng {

PictureButton* PictureButton::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
  Picture* normal = Picture::create(normalFile);
  // Sharing one Picture here means it is added as a child once and stays visible in both states.
  Picture* selected = selectedFile.empty() || selectedFile == normalFile ? normal : Picture::create(selectedFile);
  return createWithPictures(normal, selected, std::move(callback));
}

PictureButton* PictureButton::createWithPictures(Picture* normal, Picture* selected, Callback callback) {
  std::unique_ptr<PictureButton> b(new PictureButton());
  // When init fails, the unique_ptr deletes the button; on success, release gives up that
  // ownership because the autorelease has taken it over.
  if (!b->init(normal, selected, std::move(callback))) return nullptr;
  b->autorelease();
  return b.release();
}

bool PictureButton::init(Picture* normal, Picture* selected, Callback callback) {
  if (!normal) return false;
  setAnchor({0.5f, 0.5f});
  callback_ = std::move(callback);
  setNormalPicture(normal);
  setSelectedPicture(selected);
  // False when replace refused the normal picture because it has another parent; normal_ is then
  // still null.
  return normal_ == normal;
}

void PictureButton::replace(Picture*& slot, Picture* picture) {
  if (slot == picture) return;
  if (picture && picture->parent() && picture->parent() != this) {
    log("PictureButton: picture \"%s\" already has a parent; not used", picture->file().c_str());
    return;
  }
  Picture* old = slot;
  slot = picture;
  // The slot already holds the new picture here, so the old one leaves only when neither slot uses
  // it. With A in both slots, setting the normal picture to B keeps A as the selected child.
  if (old && old != normal_ && old != selected_) old->removeFromParent();
  // A picture that the other slot already made a child is not added twice.
  if (picture && !picture->parent()) {
    picture->setAnchor({0, 0});
    picture->setPosition(0, 0);
    addChild(picture);
  }
}

void PictureButton::setNormalPicture(Picture* picture) {
  if (!picture) return;  // a button always has a normal picture
  replace(normal_, picture);
  // After a refusal this is still the previous picture, so the size stays as it was.
  if (normal_) setContentSize(normal_->contentSize());
  showState();
}

void PictureButton::setSelectedPicture(Picture* picture) {
  replace(selected_, picture);
  showState();
}

void PictureButton::setNormalPicture(const std::string& file) { setNormalPicture(Picture::create(file)); }
void PictureButton::setSelectedPicture(const std::string& file) { setSelectedPicture(Picture::create(file)); }

void PictureButton::setEnabled(bool on) {
  enabled_ = on;
  if (!on) unselect();
}

void PictureButton::select() {
  if (!enabled_) return;
  selected_state_ = true;
  showState();
}

void PictureButton::unselect() {
  selected_state_ = false;
  showState();
}

void PictureButton::activate() {
  if (!enabled_ || !callback_) return;
  // The callback may remove this button (a scene switch): keep it alive and
  // call a copy, so replacing the callback from inside is safe too.
  Retained<PictureButton> keep(this);
  Callback cb = callback_;
  cb(this);
}

bool PictureButton::contains(Vec2 designPoint) const {
  const Size s = contentSize();
  // The point is converted to the button's own space, where the rectangle starts at (0, 0)
  // whatever the anchor.
  return Rect{0, 0, s.width, s.height}.contains(toNode(designPoint));
}

void PictureButton::showState() {
  const bool showSelected = selected_state_ && selected_ && selected_ != normal_;
  if (normal_) normal_->setVisible(!showSelected);
  if (selected_ && selected_ != normal_) selected_->setVisible(showSelected);
}

}  // namespace eng
