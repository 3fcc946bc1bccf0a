// The audio backend on SDL2_mixer: effects as chunks (decoded once per file
// and kept), music as a music stream. The format of a file is told by its
// bytes, never by its name, so a WAV file named ".mp3" plays as WAV.
//
// SDL2_mixer has no playback-rate control: an effect's pitch is accepted
// and traced, and the effect plays at its own rate (the game only ever asks
// for 1.0).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace eng {

class SdlAudio final : public Audio {
 public:
  // Opens the audio device; `driver` picks SDL's audio driver by name
  // ("dummy", "disk"; null: SDL's choice). Null when no device opens.
  static std::unique_ptr<SdlAudio> open(const char* driver = nullptr);
  ~SdlAudio() override;

  const char* name() const override { return "sdl"; }

 protected:
  void startMusic(const std::string& file, bool loop) override;
  void haltMusic() override;
  void applyMusicVolume(float volume) override;
  bool isMusicPlaying() const override;
  bool startEffect(EffectId id, const std::string& file, bool loop, float pitch, float pan, float gain) override;
  void haltEffect(EffectId id) override;
  void haltAllEffects() override;
  void applyEffectsVolume(float volume) override;
  bool isEffectPlaying(EffectId id) const override;

 private:
  SdlAudio() = default;
  Mix_Chunk* chunk(const std::string& file);
  int channelOf(EffectId id) const;
  void applyChannelVolume(int channel);

  Mix_Music* music_ = nullptr;
  std::map<std::string, Mix_Chunk*> chunks_;  // by resolved path
  struct Channel {
    EffectId id = 0;
    float gain = 1;
  };
  std::vector<Channel> channels_;
};

}  // namespace eng
