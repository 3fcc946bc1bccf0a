// The audio backend for tests and headless runs: plays nothing and keeps
// its calls in order with their file names and arguments. Music "plays" from
// its start until it is stopped or replaced; an effect until it is stopped
// (a recording has no durations).
//
// The calls are kept in a bounded window, so a long headless run stays at
// flat memory: at least the latest kKeptCalls (about three whole games'
// worth), at most twice as many; when the window is full the oldest
// kKeptCalls go at once. Every call has a number, counted from the first
// since the last clear(), so a reader can take the calls since a mark it
// took before (recorded(), since()) however many were dropped meanwhile.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace eng {

struct AudioCall {
  enum class Kind { PlayMusic, StopMusic, MusicVolume, PlayEffect, StopEffect, StopAllEffects, EffectsVolume };
  explicit AudioCall(Kind k) : kind(k) {}
  Kind kind;
  std::string file;  // PlayMusic, PlayEffect: the name as the game gave it
  bool loop = false;
  float pitch = 1, pan = 0, gain = 1;
  float volume = 0;  // MusicVolume, EffectsVolume
  EffectId id = 0;   // PlayEffect (the id returned), StopEffect

  // One line, e.g. "playEffect sounds/Exp/3.mp3 loop=0 pitch=1.00 pan=0.00 gain=1.00 id=4".
  std::string text() const;
};

class RecordingAudio final : public Audio {
 public:
  // The shared player when it is a recording one, else null.
  static RecordingAudio* shared();

  static constexpr std::size_t kKeptCalls = 2048;

  // The kept calls, oldest first.
  const std::vector<AudioCall>& calls() const { return calls_; }
  // calls() as text lines.
  std::vector<std::string> lines() const;
  // Calls recorded since the last clear(), the dropped ones included: a
  // mark for since().
  std::uint64_t recorded() const { return dropped_ + calls_.size(); }
  // The kept calls numbered `mark` and later (all kept ones when the older
  // of them have been dropped).
  std::vector<AudioCall> since(std::uint64_t mark) const;
  void clear() {
    calls_.clear();
    dropped_ = 0;
  }
  // The file of the music playing now; empty when none.
  const std::string& currentMusic() const { return music_; }

  const char* name() const override { return "recording"; }

 protected:
  void startMusic(const std::string& file, bool loop) override;
  void haltMusic() override;
  void applyMusicVolume(float volume) override;
  bool isMusicPlaying() const override { return !music_.empty(); }
  bool startEffect(EffectId id, const std::string& file, bool loop, float pitch, float pan, float gain) override;
  void haltEffect(EffectId id) override;
  void haltAllEffects() override;
  void applyEffectsVolume(float volume) override;
  bool isEffectPlaying(EffectId id) const override { return playing_.count(id) != 0; }

 private:
  void keep(AudioCall call);

  std::vector<AudioCall> calls_;
  std::uint64_t dropped_ = 0;  // calls let go from the front of the window
  std::string music_;
  std::set<EffectId> playing_;
};

}  // namespace eng
