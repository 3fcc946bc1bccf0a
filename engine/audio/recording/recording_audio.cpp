/*
 * Stands in for a sound device by writing down each call and tracking what would be playing. The
 * backend methods build an AudioCall and pass it to keep(), which bounds the log. Nothing really
 * plays, so no music or effect ends by itself.
 */
#include "engine/audio/recording/recording_audio.h"

#include <cstdio>
#include <utility>

namespace eng {

std::string AudioCall::text() const {
  // File names are joined on as strings outside this buffer, so a long path is not cut short.
  char buf[96];
  switch (kind) {
    case Kind::PlayMusic: return "playMusic " + file + (loop ? " loop=1" : " loop=0");
    case Kind::StopMusic: return "stopMusic";
    case Kind::MusicVolume: std::snprintf(buf, sizeof buf, "musicVolume %.2f", volume); return buf;
    case Kind::PlayEffect:
      std::snprintf(buf, sizeof buf, " loop=%d pitch=%.2f pan=%.2f gain=%.2f id=%u", loop ? 1 : 0, pitch, pan, gain, id);
      return "playEffect " + file + buf;
    case Kind::StopEffect: return "stopEffect " + std::to_string(id);
    case Kind::StopAllEffects: return "stopAllEffects";
    case Kind::EffectsVolume: std::snprintf(buf, sizeof buf, "effectsVolume %.2f", volume); return buf;
  }
  return {};
}

// Null when the shared player is another backend, so callers must check.
RecordingAudio* RecordingAudio::shared() { return dynamic_cast<RecordingAudio*>(&Audio::shared()); }

std::vector<std::string> RecordingAudio::lines() const {
  std::vector<std::string> out;
  out.reserve(calls_.size());
  for (const AudioCall& c : calls_) out.push_back(c.text());
  return out;
}

void RecordingAudio::keep(AudioCall call) {
  // Dropping the older half in one go keeps at least the latest kKeptCalls calls and avoids
  // shifting the list on every call.
  if (calls_.size() >= 2 * kKeptCalls) {
    calls_.erase(calls_.begin(), calls_.begin() + std::ptrdiff_t(kKeptCalls));
    dropped_ += kKeptCalls;
  }
  calls_.push_back(std::move(call));
}

std::vector<AudioCall> RecordingAudio::since(std::uint64_t mark) const {
  // Marks count all calls ever made, including dropped ones: with 100 dropped, mark 130 is index
  // 30. A mark older than the log starts at the oldest call still held.
  const std::uint64_t first = mark > dropped_ ? mark - dropped_ : 0;
  if (first >= calls_.size()) return {};
  return {calls_.begin() + std::ptrdiff_t(first), calls_.end()};
}

void RecordingAudio::startMusic(const std::string& file, bool loop) {
  AudioCall c(AudioCall::Kind::PlayMusic);
  c.file = file;
  c.loop = loop;
  keep(std::move(c));
  music_ = file;
}

void RecordingAudio::haltMusic() {
  keep(AudioCall(AudioCall::Kind::StopMusic));
  music_.clear();
}

void RecordingAudio::applyMusicVolume(float volume) {
  AudioCall c(AudioCall::Kind::MusicVolume);
  c.volume = volume;
  keep(std::move(c));
}

bool RecordingAudio::startEffect(EffectId id, const std::string& file, bool loop, float pitch, float pan, float gain) {
  AudioCall c(AudioCall::Kind::PlayEffect);
  c.file = file;
  c.loop = loop;
  c.pitch = pitch;
  c.pan = pan;
  c.gain = gain;
  c.id = id;
  keep(std::move(c));
  // Even an effect that does not loop stays in this set until it is halted.
  playing_.insert(id);
  return true;
}

void RecordingAudio::haltEffect(EffectId id) {
  AudioCall c(AudioCall::Kind::StopEffect);
  c.id = id;
  keep(std::move(c));
  playing_.erase(id);
}

void RecordingAudio::haltAllEffects() {
  keep(AudioCall(AudioCall::Kind::StopAllEffects));
  playing_.clear();
}

void RecordingAudio::applyEffectsVolume(float volume) {
  AudioCall c(AudioCall::Kind::EffectsVolume);
  c.volume = volume;
  keep(std::move(c));
}

}  // namespace eng
