#include "game/app/music.h"

#include "engine/action/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/scene/picture.h"
#include "engine/scene/stage.h"
#include "engine/storage/settings.h"
#include "engine/ui/button_menu.h"
#include "engine/ui/picture_button.h"
#include "game/app/stored_keys.h"
#include "game/app/touch_hold.h"

namespace act = eng::act;

namespace {
eng::Settings& store() { return eng::Settings::instance(); }
eng::Audio& audio() { return eng::Audio::shared(); }

constexpr float kDesignWidth = 960;
constexpr float kDesignHeight = 640;
}  // namespace

Music::Music() : soundFlag_(store().getBool(keys::soundState, true)) {
  // Every screen re-applies the stored switch to the music volume.
  audio().setMusicVolume(soundFlag_ ? 1.0f : 0.0f);
}

// --- sound ---------------------------------------------------------------------

void Music::playbackGroundMusic(const std::string& file) {
  eng::logDetail("sound is on?? %d", soundFlag_ ? 1 : 0);
  if (soundFlag_) audio().playMusic(file, true);
}

void Music::setbackGroundMusicVolume(float volume) { audio().setMusicVolume(volume); }

std::uint32_t Music::playEffect(const std::string& file, bool loop) {
  return audio().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::stopAllEffect() { audio().stopAllEffects(); }

// --- sound button --------------------------------------------------------------

void Music::addSoundButton(eng::Vec2 position, eng::Node* layer) {
  const char* picture = soundFlag_ ? "soundOn.png" : "soundOff.png";
  soundButton_ = eng::PictureButton::create(picture, picture,
                                            [this](eng::PictureButton* sender) { menuSoundCallback(sender); });
  soundButton_->setPosition(position);
  soundButton_->setName("soundButton");  // for scripts and tests
  soundMenu_ = eng::ButtonMenu::create({soundButton_});
  soundMenu_->setPosition(0, 0);
  layer->addChild(soundMenu_, 1);
}

void Music::addSoundButton(float x, float y, eng::Node* layer) { addSoundButton(eng::Vec2{x, y}, layer); }

void Music::menuSoundCallback(eng::PictureButton* sender) {
  if (sender == soundButton_) toggleSound();
}

void Music::toggleSound() {
  // A popup that holds the touches (the grown-up check) keeps the switch as it is.
  const bool gateOpen = isSceneTouchEnable() && !touchhold::heldByOther(this);
  // The press animation plays whether or not the gate lets the switch change.
  if (soundButton_) {
    soundButton_->runAction(act::sequence({act::eased(act::scaleTo(0.2f, 0.8f), eng::Easing::CubicInOut),
                                           act::eased(act::scaleTo(0.2f, 1.0f), eng::Easing::CubicInOut)}));
  }
  eng::logDetail("is touch :: %d", gateOpen ? 1 : 0);
  if (!gateOpen) return;

  const char* picture;
  if (!soundFlag_) {
    store().setBool(keys::soundState, true);
    soundFlag_ = true;
    setbackGroundMusicVolume(1.0f);
    eng::logDetail("sound on call");
    playbackGroundMusic("bg.mp3");
    picture = "soundOn.png";
  } else {
    store().setBool(keys::soundState, false);
    soundFlag_ = false;
    // The music keeps playing, silently.
    setbackGroundMusicVolume(0.0f);
    eng::logDetail("sound off call");
    picture = "soundOff.png";
  }
  if (soundButton_) {
    // One picture serves as both the normal and the selected look.
    eng::Picture* look = eng::Picture::create(picture);
    soundButton_->setNormalPicture(look);
    soundButton_->setSelectedPicture(look);
  }
}

void Music::showSoundBtn() {
  if (!soundMenu_) return;
  soundMenu_->setVisible(true);
  soundMenu_->setEnabled(true);
}

void Music::hideSoundBtn() {
  if (!soundMenu_) return;
  soundMenu_->setVisible(false);
  soundMenu_->setEnabled(false);
}

// --- touch gate and scene switch ---------------------------------------------------

void Music::enableSceneTouch() { store().setBool(keys::touchState, true); }
void Music::disableSceneTouch() { store().setBool(keys::touchState, false); }
bool Music::isSceneTouchEnable() { return store().getBool(keys::touchState, true); }

void Music::runScene(eng::Stage* scene) { eng::Engine::instance().replaceStage(scene, 0.5f, {0, 0, 0}); }
void Music::runWithInterScene(eng::Stage* scene) { runScene(scene); }

// --- node effects ------------------------------------------------------------------

void Music::scaleUpDown(eng::Node* node, float t, float s1, float s2) {
  node->runAction(act::forever(act::eased(
      act::sequence({act::delay(t), act::scaleTo(t, s1), act::delay(t), act::scaleTo(t, s2)}),
      eng::Easing::BounceInOut)));
}

void Music::shakeNodeEase(eng::Node* node, float dx, float dy, float t) {
  node->runAction(act::forever(
      act::eased(act::sequence({act::moveBy(t, {dx, dy}), act::moveBy(t, {-dx, -dy})}), eng::Easing::ExponentialInOut)));
}

int Music::getQuardent(eng::Vec2 a, eng::Vec2 b) {
  if (a.x < b.x && a.y < b.y) return 1;
  if (a.x > b.x && a.y < b.y) return 2;
  if (a.x > b.x && a.y > b.y) return 3;
  if (a.x < b.x && a.y > b.y) return 4;
  return 0;
}

// The pupil moves from its rest position by d times the finger's offset from
// the pupil's world position, scaled by the room left to the design edge.
// When the finger shares the pupil's row or column exactly (quadrant 0), or
// the pupil sits on the right or top design edge (where the scale would
// divide by zero), the pupil stays where it is: the finger is still near the
// last place it looked at, so holding still reads as natural.
void Music::iMover(float d, eng::Node* node, eng::Vec2 base, eng::Vec2 target) {
  node->stopAllActions();
  const eng::Vec2 w = node->toWorld(node->position());
  eng::logDetail("eye position  = %f,%f", w.x, w.y);
  const int q = getQuardent(w, target);
  if (q != 0 && w.x != kDesignWidth && w.y != kDesignHeight) {
    node->setPosition(base.x + d * (target.x - w.x) / (kDesignWidth - w.x),
                      base.y + d * (target.y - w.y) / (kDesignHeight - w.y));
  }
  eng::logDetail("%d", q);
}
