/*
 * Starting an effect records the player, id and gain in a shared table under the channel the mixer
 * chose; stopping, volume changes and queries find the channel again through that entry. Music is
 * claimed through one file-level pointer, which a later start by another player takes over. The
 * count of open players decides who sets up the decoders and the table and who tears them down.
 */
#include "engine/audio/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "engine/base/log.h"
#include "engine/files/content_paths.h"

namespace eng {
namespace {
constexpr int kChannels = 32;
int mixVolume(float v) { return static_cast<int>(std::lround(v * MIX_MAX_VOLUME)); }
int openPlayers = 0;
// The music stream the mixer plays now, and so who may stop it.
Mix_Music* currentMusic = nullptr;
}  // namespace

std::vector<SdlAudio::Channel>& SdlAudio::channels() {
  static std::vector<Channel> table;
  return table;
}

// A finished channel still counts as owned until it is reused; halting it does nothing, and a
// volume set on it is replaced at the next start.
bool SdlAudio::owns(int channel) const {
  return channel >= 0 && channel < static_cast<int>(channels().size()) &&
         channels()[static_cast<size_t>(channel)].owner == this;
}

std::unique_ptr<SdlAudio> SdlAudio::open(const char* driver) {
  if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("audio: no audio device (%s)", SDL_GetError());
    return nullptr;
  }
  // Decoders for compressed formats; WAV needs none. Missing ones only
  // narrow what can be played.
  if (openPlayers == 0) Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  // A second open of the same format only counts up the mixer's users.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log("audio: the mixer cannot open the device (%s)", Mix_GetError());
    // The decoders serve every player, so a failed open drops them only when no other is using
    // them.
    if (openPlayers == 0) Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The table takes the number of channels the mixer granted. Later players must not reassign it,
  // or the entries of effects still playing would be lost.
  if (openPlayers++ == 0) channels().assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), Channel{});
  return std::unique_ptr<SdlAudio>(new SdlAudio);
}

SdlAudio::~SdlAudio() {
  haltMusic();
  haltAllEffects();
  // Freeing a chunk also stops any channel that still plays it; they are
  // all this player's own.
  for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
  // A stale entry would match a later player created at the same address.
  for (Channel& c : channels())
    if (c.owner == this) c = Channel{};
  Mix_CloseAudio();
  if (--openPlayers == 0) {
    channels().clear();
    Mix_Quit();
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::startMusic(const std::string& file, bool loop) {
  haltMusic();
  const std::string path = ContentPaths::instance().resolve(file);
  if (path.empty()) {
    log("audio: no music file %s", file.c_str());
    return;
  }
  // Loaded from a stream so the bytes, not the name, decide the format.
  music_ = Mix_LoadMUS_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
  if (!music_) {
    log("audio: cannot play music %s (%s)", path.c_str(), Mix_GetError());
    return;
  }
  // The mixer has one music volume, which another player may have set, so each start sets it
  // again.
  Mix_VolumeMusic(mixVolume(musicVolume()));
  currentMusic = music_;
  // For music the count is of plays, so 1 is once; for a channel, as in startEffect, it is of
  // repeats, so 0 is once.
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) log("audio: cannot start music %s (%s)", path.c_str(), Mix_GetError());
}

void SdlAudio::haltMusic() {
  if (!music_) return;
  if (currentMusic == music_) {
    Mix_HaltMusic();
    currentMusic = nullptr;
  }
  Mix_FreeMusic(music_);
  music_ = nullptr;
}

void SdlAudio::applyMusicVolume(float volume) {
  if (music_ && currentMusic == music_) Mix_VolumeMusic(mixVolume(volume));
}

bool SdlAudio::isMusicPlaying() const { return music_ && currentMusic == music_ && Mix_PlayingMusic(); }

Mix_Chunk* SdlAudio::chunk(const std::string& file) {
  const std::string path = ContentPaths::instance().resolve(file);
  if (path.empty()) {
    log("audio: no sound file %s", file.c_str());
    return nullptr;
  }
  if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
  if (!c) {
    log("audio: cannot play sound %s (%s)", path.c_str(), Mix_GetError());
    return nullptr;
  }
  // Only successes are kept, so a file that failed is tried again next time.
  chunks_[path] = c;
  return c;
}

bool SdlAudio::startEffect(EffectId id, const std::string& file, bool loop, float, float pan, float gain) {
  Mix_Chunk* c = chunk(file);
  if (!c) return false;
  const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (channel < 0 || channel >= static_cast<int>(channels().size())) {
    log("audio: no free channel for %s", file.c_str());
    return false;
  }
  channels()[static_cast<size_t>(channel)] = {this, id, gain};
  applyChannelVolume(channel);
  // Pan: the far side fades out, the near side stays at full level.
  const auto left = static_cast<Uint8>(std::lround(255 * (pan > 0 ? 1 - pan : 1.0f)));
  // With pan -0.5, right is 127.5 rounded to 128 and left is 255; a pan outside -1 to 1 would not
  // fit a Uint8.
  const auto right = static_cast<Uint8>(std::lround(255 * (pan < 0 ? 1 + pan : 1.0f)));
  Mix_SetPanning(channel, left, right);
  return true;
}

// The first match decides, finished or not, so a player must not reuse an id.
int SdlAudio::channelOf(EffectId id) const {
  const std::vector<Channel>& table = channels();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i].owner == this && table[i].id == id) return Mix_Playing(static_cast<int>(i)) ? static_cast<int>(i) : -1;
  return -1;
}

void SdlAudio::haltEffect(EffectId id) {
  const int channel = channelOf(id);
  if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudio::haltAllEffects() {
  for (int i = 0; i < static_cast<int>(channels().size()); ++i)
    if (owns(i)) Mix_HaltChannel(i);
}

void SdlAudio::applyChannelVolume(int channel) {
  Mix_Volume(channel, mixVolume(effectsVolume() * channels()[static_cast<size_t>(channel)].gain));
}

// The argument goes unused: the new volume is read through effectsVolume(), which must already
// return it.
void SdlAudio::applyEffectsVolume(float) {
  for (int i = 0; i < static_cast<int>(channels().size()); ++i)
    if (owns(i)) applyChannelVolume(i);
}

bool SdlAudio::isEffectPlaying(EffectId id) const { return channelOf(id) >= 0; }

}  // namespace eng
