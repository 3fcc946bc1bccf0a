// Sounds by purpose: each row of sounds.txt names what the sound is (a click,
// a splash, a cheer, ...) and the synthesiser makes it from oscillators,
// envelopes, filtered noise and pitch slides. The vocabulary is described in
// content/README.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace contentgen {

// Samples per second of every generated sound (mono, 16 bits).
constexpr int kSoundRate = 22050;

// Bump when the synthesis changes, so every sound is made again.
constexpr const char* kSoundVersion = "9";

struct SoundRecipe {
  std::string purpose;                   // a word of the vocabulary
  std::map<std::string, double> params;  // pitch, length, variant, syllables
  bool loop = false;                     // the game plays it looped: the end joins the start
};

// Reads the words after a sound's name: [purpose] [PARAM VALUE]... [loop].
// No words is the plain name tune ("chime"). False, with `error` set, for an
// unknown purpose or parameter, or a value out of range.
bool parseSoundRecipe(const std::vector<std::string>& words, SoundRecipe& recipe, std::string& error);

// The sound's samples; `seed` (a hash of the file name) seeds its noise and
// its choices, so one name always gives the same bytes.
std::vector<std::int16_t> synthesiseSound(const SoundRecipe& recipe, std::uint64_t seed);

// Mono 16-bit PCM WAV data with the 44-byte header the mixer reads.
std::string wavData(const std::vector<std::int16_t>& samples);

}  // namespace contentgen
