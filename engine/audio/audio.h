// Background music and sound effects.
//
// One shared player (Audio::shared()) that the game calls; the backend
// behind it is chosen in audio_factory.cpp: the recording backend (tests and
// headless runs: keeps every call, plays nothing) unless the runner selects
// SDL2_mixer. File names are resolved through eng::ContentPaths.
//
// The public calls are the same for every backend: they clamp their
// arguments, write one trace line each, keep the volumes (so a volume set is
// the volume read back, on every backend) and then hand over to the backend.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace eng {

// Identifies one playing effect; 0 is never a valid id.
using EffectId = std::uint32_t;

class Audio {
 public:
  static Audio& shared();
  // Replaces the shared player (the runner's choice, or a test's own).
  static void replaceShared(std::unique_ptr<Audio> audio);

  virtual ~Audio() = default;

  // --- background music: one looping stream at a time --------------------
  // Starts `file` from its beginning, replacing any music that plays.
  void playMusic(const std::string& file, bool loop = true);
  void stopMusic();
  // 0 (silent, still playing) to 1; values outside are clamped.
  void setMusicVolume(float volume);
  float musicVolume() const { return musicVolume_; }
  bool musicPlaying() const;

  // --- effects: many at once ---------------------------------------------
  // Plays `file` once or looping. `pitch` is a playback-rate factor (1:
  // unchanged), `pan` runs from -1 (left) to 1 (right), `gain` from 0 to 1
  // on top of the effects volume. Returns the new effect's id, or 0 when the
  // file cannot be played (logged).
  EffectId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                      float gain = 1.0f);
  void stopEffect(EffectId id);
  void stopAllEffects();
  // 0 to 1, applied to every effect, playing ones included.
  void setEffectsVolume(float volume);
  float effectsVolume() const { return effectsVolume_; }
  bool effectPlaying(EffectId id) const;

  // "recording", "sdl"
  virtual const char* name() const = 0;

 protected:
  // The backend's part. Arguments are already clamped; `id` is the id the
  // effect will be known by.
  virtual void startMusic(const std::string& file, bool loop) = 0;
  virtual void haltMusic() = 0;
  virtual void applyMusicVolume(float volume) = 0;
  virtual bool isMusicPlaying() const = 0;
  virtual bool startEffect(EffectId id, const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
  virtual void haltEffect(EffectId id) = 0;
  virtual void haltAllEffects() = 0;
  virtual void applyEffectsVolume(float volume) = 0;
  virtual bool isEffectPlaying(EffectId id) const = 0;

 private:
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  EffectId lastId_ = 0;
};

enum class AudioBackend { Recording, Sdl };

// A new player of that kind; SDL falls back to recording (with a log line)
// when no audio device can be opened.
std::unique_ptr<Audio> makeAudio(AudioBackend backend);

}  // namespace eng
