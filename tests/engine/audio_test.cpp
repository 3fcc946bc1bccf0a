// Audio: the shared player's common rules on the recording backend, and one
// real playback through SDL2_mixer on SDL's "dummy" audio driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/base/trace.h"
#include "engine/files/content_paths.h"
#include "tests/harness/harness.h"

namespace {

using eng::Audio;
using eng::RecordingAudio;

// Every test here starts with a new recorder installed as the shared player and with trace lines
// gathered in traces_, so a call on Audio::shared() can be checked both as recorded and as traced.
// A test may put another player in its place; TearDown drops whichever one is installed.
class AudioTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Audio::replaceShared(std::make_unique<RecordingAudio>());
    // Keeps the text after the first space, so the leading word of a trace line never has to
    // match. A line with no space is kept whole, as npos + 1 wraps to 0.
    eng::setTraceSink([this](const std::string& line) { traces_.push_back(line.substr(line.find(' ') + 1)); });
  }
  void TearDown() override {
    // The sink holds this fixture's pointer, so it must go before the fixture does; a later trace
    // line would otherwise write to a destroyed vector.
    eng::setTraceSink(nullptr);
    Audio::replaceShared(nullptr);
    EngineTest::TearDown();
  }
  std::vector<std::string> traces_;
};

TEST_F(AudioTest, TheRecordingKeepsEveryCallInOrderWithItsArguments) {
  Audio& audio = Audio::shared();
  ASSERT_STREQ(audio.name(), "recording");
  audio.setMusicVolume(1.0f);
  audio.playMusic("bg.mp3");
  const eng::EffectId a = audio.playEffect("sounds/Exp/3.mp3");
  const eng::EffectId b = audio.playEffect("bubble.mp3", true, 1.5f, -0.25f, 0.5f);
  audio.stopEffect(a);
  audio.stopAllEffects();
  audio.setMusicVolume(0.0f);
  audio.setEffectsVolume(0.4f);
  audio.stopMusic();

  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  // The ids are whatever the player handed out, so the expected lines are built from the returned
  // values. The calls with arguments left out also pin the defaults: music loops, while an effect
  // plays once at pitch 1, pan 0 and gain 1.
  const std::vector<std::string> expected = {
      "musicVolume 1.00",
      "playMusic bg.mp3 loop=1",
      "playEffect sounds/Exp/3.mp3 loop=0 pitch=1.00 pan=0.00 gain=1.00 id=" + std::to_string(a),
      "playEffect bubble.mp3 loop=1 pitch=1.50 pan=-0.25 gain=0.50 id=" + std::to_string(b),
      "stopEffect " + std::to_string(a),
      "stopAllEffects",
      "musicVolume 0.00",
      "effectsVolume 0.40",
      "stopMusic",
  };
  EXPECT_EQ(RecordingAudio::shared()->lines(), expected);
  // Every call is traced too, one line each.
  ASSERT_EQ(traces_.size(), expected.size());
  EXPECT_EQ(traces_[1], "audio: music play bg.mp3 loop=1");
  EXPECT_EQ(traces_[3], "audio: effect play bubble.mp3 loop=1 pitch=1.50 pan=-0.25 gain=0.50 -> " + std::to_string(b));
}

// A long headless run keeps a bounded window of calls, the latest ones; a
// reader that took a mark still gets exactly the calls made since it.
TEST_F(AudioTest, TheRecordingKeepsABoundedWindowOfTheLatestCalls) {
  // The loop below makes five windows' worth of calls, and each would add a line to traces_.
  eng::setTraceSink(nullptr);
  Audio& audio = Audio::shared();
  RecordingAudio& rec = *RecordingAudio::shared();
  constexpr std::size_t kKept = RecordingAudio::kKeptCalls;
  std::uint64_t mark = 0;
  for (std::size_t i = 0; i < 5 * kKept; ++i) {
    // The mark is taken just before call 5 * kKept - 3, so exactly three calls follow it: numbers
    // -3, -2 and -1 from the end.
    if (i == 5 * kKept - 3) mark = rec.recorded();
    audio.playEffect("sounds/Exp/" + std::to_string(i) + ".mp3");
  }
  // recorded() counts the dropped calls too, while calls() holds only what is left. Five windows
  // were made and at most two may remain, so the recorder must have dropped some.
  EXPECT_EQ(rec.recorded(), 5 * kKept);
  EXPECT_GE(rec.calls().size(), kKept);
  EXPECT_LE(rec.calls().size(), 2 * kKept);
  EXPECT_EQ(rec.calls().back().file, "sounds/Exp/" + std::to_string(5 * kKept - 1) + ".mp3");
  const std::vector<eng::AudioCall> latest = rec.since(mark);
  ASSERT_EQ(latest.size(), 3u);
  EXPECT_EQ(latest[0].file, "sounds/Exp/" + std::to_string(5 * kKept - 3) + ".mp3");
  EXPECT_TRUE(rec.since(rec.recorded()).empty());
  rec.clear();
  // The count restarts as well, so a mark taken before clear() means nothing after it.
  EXPECT_EQ(rec.recorded(), 0u);
}

TEST_F(AudioTest, VolumesAreClampedAndReadBackAsSet) {
  struct Case {
    float set, read;
  };
  // NaN needs a case of its own: comparisons with it are false, so a plain min/max clamp can let
  // it through. It has to read back as 0, and a stored NaN would fail the check below because it
  // equals nothing.
  const Case cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f}, {1.7f, 1.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  Audio& audio = Audio::shared();
  for (const Case& c : cases) {
    audio.setMusicVolume(c.set);
    audio.setEffectsVolume(c.set);
    EXPECT_EQ(audio.musicVolume(), c.read) << c.set;
    EXPECT_EQ(audio.effectsVolume(), c.read) << c.set;
  }
  // Pan and gain are clamped, a nonsense pitch becomes 1.
  audio.playEffect("x.mp3", false, -2.0f, 3.0f, 9.0f);
  // The first 48 characters end just after the word "gain", leaving out its value and the id.
  // Pitch -2 has become 1 and pan 3 has become 1; the gain of 9 is checked on the call itself.
  EXPECT_EQ(RecordingAudio::shared()->lines().back().substr(0, 48), "playEffect x.mp3 loop=0 pitch=1.00 pan=1.00 gain");
  EXPECT_EQ(RecordingAudio::shared()->calls().back().gain, 1.0f);
}

TEST_F(AudioTest, MusicAndEffectsPlayUntilStoppedOrReplaced) {
  Audio& audio = Audio::shared();
  EXPECT_FALSE(audio.musicPlaying());
  audio.playMusic("bg.mp3");
  audio.setMusicVolume(0.0f);
  EXPECT_TRUE(audio.musicPlaying()) << "music at volume 0 still plays";
  audio.playMusic("other.mp3");
  EXPECT_EQ(RecordingAudio::shared()->currentMusic(), "other.mp3");
  audio.stopMusic();
  EXPECT_FALSE(audio.musicPlaying());

  const eng::EffectId a = audio.playEffect("a.mp3"), b = audio.playEffect("b.mp3", true);
  audio.stopEffect(a);
  EXPECT_FALSE(audio.effectPlaying(a));
  EXPECT_TRUE(audio.effectPlaying(b));
  audio.stopAllEffects();
  EXPECT_FALSE(audio.effectPlaying(b));
  // 0 is the id playEffect returns on failure, so it must never count as playing.
  EXPECT_FALSE(audio.effectPlaying(0));
}

// A mono 16-bit PCM WAV of a 440 Hz tone.
std::string wavTone(double seconds, int rate = 22050) {
  // A part sample is cut off: 0.15 s at 22050 Hz gives 3307 samples, not 3307.5.
  const auto samples = static_cast<std::uint32_t>(seconds * rate);
  std::string out;
  // WAV numbers are little-endian, so the bytes are written low one first, whatever the host's own
  // order.
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](std::uint16_t v) { out.push_back(char(v & 0xff)); out.push_back(char(v >> 8)); };
  out += "RIFF";
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk and 8 of
  // data header make 36, plus two per sample. One second gives 44136.
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(static_cast<std::uint32_t>(rate)); u32(static_cast<std::uint32_t>(rate) * 2); u16(2); u16(16);
  out += "data";
  u32(samples * 2);
  // The sine goes negative, and converting a negative double straight to an unsigned type is
  // undefined, so each sample passes through int16_t first, which keeps its bit pattern.
  for (std::uint32_t i = 0; i < samples; ++i)
    u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
  return out;
}

// Polls every 10 ms for about `ms` in all. The last call to done() catches a condition that came
// true during the final sleep.
bool waitFor(const std::function<bool()>& done, int ms) {
  for (int t = 0; t < ms && !done(); t += 10) SDL_Delay(10);
  return done();
}

// WAV data in files named ".mp3" (as the content generator writes them),
// through the real mixer, on a device that plays into nothing.
TEST_F(AudioTest, TheMixerBackendPlaysWavBytesInMp3NamedFiles) {
  const std::string dir = writableDir() + "sounds/";
  eng::ContentPaths::instance().setWritableDir(dir);  // creates it
  eng::ContentPaths::instance().setRoot(writableDir());
  // The sounds are played by bare file name, so their folder must be a search path under the root.
  eng::ContentPaths::instance().addSearchPath("sounds");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // mixer reads it.
  std::ofstream(dir + "bg.mp3", std::ios::binary) << wavTone(1.0);
  std::ofstream(dir + "pop.mp3", std::ios::binary) << wavTone(0.15);
  std::ofstream(dir + "broken.mp3", std::ios::binary) << "no sound in here";

  std::unique_ptr<eng::SdlAudio> sdl = eng::SdlAudio::open("dummy");
  ASSERT_TRUE(sdl) << "SDL's dummy audio driver did not open";
  Audio::replaceShared(std::move(sdl));
  Audio& audio = Audio::shared();
  ASSERT_STREQ(audio.name(), "sdl");

  audio.playMusic("bg.mp3");
  EXPECT_TRUE(audio.musicPlaying());
  audio.setMusicVolume(0.3f);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.3f);
  // The tone lasts 1.0 s, so after 1.3 s only looping music can still be playing.
  SDL_Delay(1300);
  EXPECT_TRUE(audio.musicPlaying()) << "the music loops past its end";

  // The same file once and looping: the first must end by itself while the second carries on.
  const eng::EffectId once = audio.playEffect("pop.mp3", false, 1.0f, -0.5f, 0.8f);
  const eng::EffectId looping = audio.playEffect("pop.mp3", true);
  ASSERT_NE(once, 0u);
  ASSERT_NE(looping, 0u);
  EXPECT_TRUE(audio.effectPlaying(once));
  EXPECT_TRUE(waitFor([&] { return !audio.effectPlaying(once); }, 3000)) << "the mixer never played the effect out";
  EXPECT_TRUE(audio.effectPlaying(looping));
  audio.setEffectsVolume(0.5f);
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.5f);
  audio.stopAllEffects();
  EXPECT_FALSE(audio.effectPlaying(looping));

  // Emptied so that the count below covers just the three failures: a broken effect, a missing one
  // and broken music.
  clearLog();
  EXPECT_EQ(audio.playEffect("broken.mp3"), 0u);
  EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
  // bg.mp3 is still looping here, so this also shows that music which fails to load leaves the old
  // track stopped.
  audio.playMusic("broken.mp3");
  EXPECT_FALSE(audio.musicPlaying());
  EXPECT_EQ(logLines().size(), 3u);
  EXPECT_TRUE(loggedContaining("no sound file missing.mp3"));

  audio.stopMusic();
  Audio::replaceShared(nullptr);
}

// Two players open at once share the one mixer: neither stops, nor turns
// down, nor outlives the other's sounds when it stops or goes.
TEST_F(AudioTest, OnePlayerLeavesAnotherPlayersSoundAlone) {
  eng::ContentPaths::instance().setRoot(writableDir());
  std::ofstream(writableDir() + "bg.mp3", std::ios::binary) << wavTone(1.0);
  std::ofstream(writableDir() + "pop.mp3", std::ios::binary) << wavTone(0.15);
  std::unique_ptr<eng::SdlAudio> first = eng::SdlAudio::open("dummy");
  ASSERT_TRUE(first);
  first->playMusic("bg.mp3");
  const eng::EffectId kept = first->playEffect("pop.mp3", true);
  ASSERT_NE(kept, 0u);
  {
    std::unique_ptr<eng::SdlAudio> second = eng::SdlAudio::open("dummy");
    ASSERT_TRUE(second);
    const eng::EffectId own = second->playEffect("pop.mp3", true);
    ASSERT_NE(own, 0u);
    second->setEffectsVolume(0);
    second->stopAllEffects();
    // The second player never started music, so this must not reach the first one's track.
    second->stopMusic();
    EXPECT_FALSE(second->effectPlaying(own));
    EXPECT_TRUE(first->effectPlaying(kept));
    EXPECT_TRUE(first->musicPlaying());
    second->playEffect("pop.mp3", true);
  }  // the second player closes with a sound of its own still playing
  // Twice the length of the 0.15 s tone, so the kept effect has to loop after the second player
  // has gone to pass.
  SDL_Delay(300);
  EXPECT_TRUE(first->effectPlaying(kept));
  EXPECT_TRUE(first->musicPlaying());
  // And the first still plays new sounds on the device the second closed.
  const eng::EffectId again = first->playEffect("pop.mp3");
  EXPECT_NE(again, 0u);
  EXPECT_TRUE(first->effectPlaying(again));
  first->stopAllEffects();
  EXPECT_FALSE(first->effectPlaying(kept));
}

}  // namespace
