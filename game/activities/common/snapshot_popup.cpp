/*
 * Captures the screen, shows the result in a popup loaded from a scene file and handles the
 * popup's two buttons. build comes first, since it sets the nodes, timeline and callback the other
 * methods use. startCapture blocks scene touches and hands the result to `done`; onCaptured takes
 * such a result, shows the image and schedules the unblocking. touch then plays the popup out and
 * brings the buttons back.
 */
#include "game/activities/common/snapshot_popup.h"

#include "engine/action/action.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/render/screen_capture.h"
#include "engine/scene/picture.h"
#include "engine/scenefile/scene_file.h"
#include "game/app/music.h"

namespace act = eng::act;

namespace activity {

namespace {
constexpr float kGateAfterSnap = 3.5f;
constexpr float kGateAfterFailure = 0.2f;
constexpr float kPress = 0.2f;
}  // namespace

void SnapshotPopup::build(eng::Node* layer, Music& sound, bool pauseAtFrameZero, std::function<void()> showButtons) {
  layer_ = layer;
  sound_ = &sound;
  showButtons_ = std::move(showButtons);
  popup_ = eng::SceneFile::loadNode(kFile);
  frame_ = eng::SceneFile::child(popup_, "frame");
  // The cast is unchecked, so the scene file's "pic" node must be a Picture.
  picture_ = static_cast<eng::Picture*>(eng::SceneFile::child(frame_, "pic"));
  timeline_ = eng::SceneFile::loadTimeline(kFile);
  if (pauseAtFrameZero) timeline_->gotoFrameAndPause(0);
  save_ = eng::SceneFile::child(frame_, "save");
  cross_ = eng::SceneFile::child(frame_, "cross");
  save_->setGlobalZOrder(1.0f);
  cross_->setGlobalZOrder(1.0f);
  layer_->addChild(popup_, kLocalZ);
  // The timeline runs as an action on the popup, and the later play calls rely on it still running
  // there.
  popup_->runAction(timeline_);
}

void SnapshotPopup::startCapture(const std::function<void()>& hideButtons,
                                 std::function<void(bool succeeded, const std::string& path)> done) {
  sound_->disableSceneTouch();
  sound_->playEffect("sounds/camera.mp3");
  sound_->playEffect("sounds/completion.mp3");
  // Hidden before the capture is requested, so that the buttons stay out of the picture.
  hideButtons();
  // Each capture uses the same file name, so a cached image of an earlier snapshot could be shown
  // in place of the new one.
  eng::Engine::instance().purgeImageCache();
  eng::captureScreen(kCaptureFile, std::move(done));
}

void SnapshotPopup::onCaptured(bool succeeded, const std::string& path) {
  // The delayed action captures the Music pointer instead of `this`, so it does not need the popup
  // object, only the Music.
  Music* sound = sound_;
  eng::FiniteAction* openGate = act::call([sound] { sound->enableSceneTouch(); });
  if (!succeeded) {
    // The popup stays out and the hidden buttons stay hidden.
    eng::log("snapshot: capture into %s failed", path.c_str());
    // Both outcomes must reopen the gate, or the scene would stay blocked: 0.2 seconds after a
    // failure, 3.5 after a success.
    layer_->runAction(act::sequence({act::delay(kGateAfterFailure), openGate}));
    return;
  }
  timeline_->play("snap", false);
  layer_->runAction(act::sequence({act::delay(kGateAfterSnap), openGate}));
  // The cache was emptied when the capture started, so this reads the new file.
  const std::string file = eng::ContentPaths::instance().writableDir() + kCaptureFile;
  if (std::shared_ptr<eng::Image> image = eng::ImageCache::instance().get(file)) {
    picture_->setImage(image);
  } else {
    // A capture that reports success but left no readable file keeps the
    // last picture; it is not the content's fault, so the game goes on.
    eng::log("snapshot: cannot read %s", file.c_str());
  }
}

bool SnapshotPopup::hits(eng::Node* button, eng::Vec2 glPoint) const {
  // A bounding box is in the parent's space, so the point is converted to that of frame_; this
  // needs the button to be a direct child of the frame.
  return button->boundingBox().contains(frame_->toNode(glPoint));
}

SnapshotPopup::Hit SnapshotPopup::touch(eng::Vec2 glPoint) {
  // Tested first, so a point on both buttons counts as save. Storing the picture is left to the
  // caller, who gets Hit::Save.
  if (hits(save_, glPoint)) {
    showButtons_();
    timeline_->play("snapOut", false);
    return Hit::Save;
  }
  if (hits(cross_, glPoint)) {
    // Scale and tint run side by side for 0.4 seconds: 0.2 to scale 1.0 and grey, then 0.2 to
    // scale 1.2 and white.
    cross_->runAction(act::together({
        act::sequence({act::scaleTo(kPress, 1.0f), act::scaleTo(kPress, 1.2f)}),
        act::sequence({act::tintTo(kPress, {190, 190, 190}), act::tintTo(kPress, {255, 255, 255})}),
    }));
    showButtons_();
    timeline_->play("snapOut", false);
    return Hit::Cross;
  }
  return Hit::None;
}

}  // namespace activity
