/*
 * Gives every backend the same front: arguments are brought into range, volumes stored and calls
 * traced before the backend's own virtual method runs.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/base/trace.h"

namespace eng {
namespace {
// NaN is handled apart because std::clamp would let it through; it becomes the lower limit, so a
// NaN pan ends up at -1.
float clampUnit(float v, float lo = 0.0f) { return std::isnan(v) ? lo : std::clamp(v, lo, 1.0f); }
}  // namespace

void Audio::playMusic(const std::string& file, bool loop) {
  trace("audio: music play %s loop=%d", file.c_str(), loop ? 1 : 0);
  startMusic(file, loop);
}

void Audio::stopMusic() {
  trace("audio: music stop");
  haltMusic();
}

void Audio::setMusicVolume(float volume) {
  musicVolume_ = clampUnit(volume);
  trace("audio: music volume %.2f", musicVolume_);
  applyMusicVolume(musicVolume_);
}

bool Audio::musicPlaying() const { return isMusicPlaying(); }

EffectId Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
  if (!std::isfinite(pitch) || pitch <= 0) pitch = 1.0f;
  pan = clampUnit(pan, -1.0f);
  gain = clampUnit(gain);
  // Zero means no effect, so the counter steps over it when it wraps: after 4294967295 the next id
  // is 1.
  const EffectId id = ++lastId_ == 0 ? ++lastId_ : lastId_;
  const bool ok = startEffect(id, file, loop, pitch, pan, gain);
  trace("audio: effect play %s loop=%d pitch=%.2f pan=%.2f gain=%.2f -> %u", file.c_str(), loop ? 1 : 0, pitch, pan,
        gain, ok ? id : 0);
  // When the backend refuses, the id is used up all the same and the caller gets 0.
  return ok ? id : 0;
}

void Audio::stopEffect(EffectId id) {
  trace("audio: effect stop %u", id);
  if (id != 0) haltEffect(id);
}

void Audio::stopAllEffects() {
  trace("audio: effects stop all");
  haltAllEffects();
}

void Audio::setEffectsVolume(float volume) {
  effectsVolume_ = clampUnit(volume);
  trace("audio: effects volume %.2f", effectsVolume_);
  applyEffectsVolume(effectsVolume_);
}

bool Audio::effectPlaying(EffectId id) const { return id != 0 && isEffectPlaying(id); }

}  // namespace eng
