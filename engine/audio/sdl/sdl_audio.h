// The audio backend on SDL2_mixer: effects as chunks (decoded once per file
// and kept), music as a music stream. The format of a file is told by its
// bytes, never by its name, so a WAV file named ".mp3" plays as WAV.
//
// SDL2_mixer's device, channels and music stream are one per process. Any
// number of players may be open at once (tests open several); each one
// stops, sets the volume of, and frees only what it started itself, and the
// device and the decoders close with the last player.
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
  // The mixer's channels, shared by every player: who started what is
  // playing on each (the entry of a finished channel is stale until reused).
  struct Channel {
    const SdlAudio* owner = nullptr;
    EffectId id = 0;
    float gain = 1;
  };
  static std::vector<Channel>& channels();
  bool owns(int channel) const;
};

}  // namespace eng
