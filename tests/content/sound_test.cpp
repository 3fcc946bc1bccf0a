// The generated sounds, measured: every row of sounds.txt names a purpose,
// and its sound has the envelope and character that purpose implies (a
// click is short with a sharp attack, a rub is noise, a pop slides up, a
// cheer ends higher than it starts); the sounds the game plays looped join
// their end to their start without a click; nothing clips and nothing is
// silent. The generator makes the same bytes on every run and stops on a
// purpose it does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/content/table_rows.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;

constexpr double kRate = 22050;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(s[at + std::size_t(i)]);
  return v;
}

// The samples of a generated sound, as fractions of full scale; empty (with
// a test failure) when the file is not the mono 16-bit WAV the mixer reads.
std::vector<double> samplesOf(const std::string& name) {
  const std::string data = readFile(fs::path(CORAL_CONTENT_DIR) / name);
  std::vector<double> x;
  EXPECT_GT(data.size(), 44u) << name;
  if (data.size() <= 44) return x;
  EXPECT_EQ(data.substr(0, 4), "RIFF") << name;
  EXPECT_EQ(le(data, 20, 2), 1u) << name << ": PCM";
  EXPECT_EQ(le(data, 22, 2), 1u) << name << ": mono";
  EXPECT_EQ(le(data, 24, 4), std::uint32_t(kRate)) << name;
  EXPECT_EQ(le(data, 34, 2), 16u) << name;
  EXPECT_EQ(le(data, 40, 4), data.size() - 44) << name;
  for (std::size_t i = 44; i + 1 < data.size(); i += 2) x.push_back(std::int16_t(le(data, i, 2)) / 32768.0);
  return x;
}

double rms(const std::vector<double>& x, std::size_t from, std::size_t count) {
  double sum = 0;
  const std::size_t to = std::min(x.size(), from + count);
  for (std::size_t i = from; i < to; ++i) sum += x[i] * x[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Periodicity of one frame: the height of the normalised autocorrelation's
// main peak past its first dip (near 1 for a tone, low for noise), and the
// frequency that peak gives.
struct Periodicity {
  double r = 0, hz = 0;
};

constexpr std::size_t kFrame = 1024, kHop = 256, kMaxLag = 441;  // lags down to 50 Hz

Periodicity periodicity(const std::vector<double>& x, std::size_t at) {
  const std::size_t n = kFrame - kMaxLag;
  auto r = [&](std::size_t lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double a = x[at + i], b = x[at + i + lag];
      xy += a * b, xx += a * a, yy += b * b;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
  };
  std::vector<double> c(kMaxLag + 1);
  for (std::size_t lag = 1; lag <= kMaxLag; ++lag) c[lag] = r(lag);
  std::size_t lag = 1;
  while (lag < kMaxLag && c[lag] > 0) ++lag;
  Periodicity best;
  for (std::size_t l = lag; l <= kMaxLag; ++l) best.r = std::max(best.r, c[l]);
  // The first peak nearly as high as the best: the period, not a multiple of it.
  for (std::size_t l = lag + 1; l < kMaxLag; ++l)
    if (c[l] >= 0.9 * best.r && c[l] >= c[l - 1] && c[l] >= c[l + 1]) {
      best.hz = kRate / double(l);
      break;
    }
  return best;
}

// What a sound's measurements show.
struct Measured {
  double seconds = 0, peak = 0, rms = 0;
  double tonality = 0;               // median periodicity of the loud frames
  double firstHz = 0, lastHz = 0;    // pitch of the first and the last loud frame
  double attackMs = 0;               // from the first sound to half the level of its first burst
  int onsets = 0;                    // bursts: the 5 ms level rises past a quarter of the loudest after a near silence
  double joinStep = 0, stepNearJoin = 0;  // the step from the last sample to the first, the largest near them
  double endLevel = 0, beforeEndLevel = 0;  // the last millisecond, and the one 5 ms before it
};

Measured measure(const std::vector<double>& x) {
  Measured m;
  m.seconds = double(x.size()) / kRate;
  for (double v : x) m.peak = std::max(m.peak, std::abs(v));
  m.rms = rms(x, 0, x.size());
  if (x.size() < kFrame + 1) return m;

  std::vector<std::size_t> loud;
  double loudest = 0;
  for (std::size_t at = 0; at + kFrame <= x.size(); at += kHop) loudest = std::max(loudest, rms(x, at, kFrame));
  for (std::size_t at = 0; at + kFrame <= x.size(); at += kHop)
    if (rms(x, at, kFrame) >= 0.3 * loudest) loud.push_back(at);
  // At most forty frames, evenly spread, keep a sixteen-second loop quick to measure.
  std::vector<double> rs;
  const std::size_t stride = std::max<std::size_t>(1, loud.size() / 40);
  for (std::size_t i = 0; i < loud.size(); i += stride) rs.push_back(periodicity(x, loud[i]).r);
  std::nth_element(rs.begin(), rs.begin() + std::ptrdiff_t(rs.size() / 2), rs.end());
  m.tonality = rs[rs.size() / 2];
  m.firstHz = periodicity(x, loud.front()).hz;
  m.lastHz = periodicity(x, loud.back()).hz;

  std::size_t start = 0;
  while (start < x.size() && std::abs(x[start]) < 0.01 * m.peak) ++start;
  const std::size_t window = std::min(x.size(), start + std::size_t(kRate * 0.05));
  double first = 0;  // the first burst's peak: the loudest in its first 50 ms
  for (std::size_t i = start; i < window; ++i) first = std::max(first, std::abs(x[i]));
  std::size_t half = start;
  while (half < x.size() && std::abs(x[half]) < 0.5 * first) ++half;
  m.attackMs = double(half - start) / kRate * 1000;

  const std::size_t block = std::size_t(kRate * 0.005);
  std::vector<double> level;
  for (std::size_t at = 0; at < x.size(); at += block) level.push_back(rms(x, at, block));
  const double top = *std::max_element(level.begin(), level.end());
  bool quiet = true;
  for (double l : level) {
    if (quiet && l > 0.25 * top) ++m.onsets, quiet = false;
    else if (l < 0.08 * top) quiet = true;
  }

  m.joinStep = std::abs(x.front() - x.back());
  const std::size_t near = std::size_t(kRate * 0.01);
  for (std::size_t i = 0; i + 1 < near; ++i)
    m.stepNearJoin = std::max({m.stepNearJoin, std::abs(x[i + 1] - x[i]),
                               std::abs(x[x.size() - 1 - i] - x[x.size() - 2 - i])});
  const std::size_t ms = std::size_t(kRate * 0.001);
  m.endLevel = rms(x, x.size() - ms, ms);
  m.beforeEndLevel = rms(x, x.size() - 6 * ms, ms);
  return m;
}

// What each purpose must show when measured.
enum class Character { Tone, Noise, Any };
enum class Pitch { Any, Rises, Falls };

struct Trait {
  double maxSeconds;
  Character character;
  Pitch pitch = Pitch::Any;
  double maxAttackMs = 1000;
  int minOnsets = 1;
};

const std::map<std::string, Trait>& traits() {
  static const std::map<std::string, Trait> t = {
      {"click", {0.15, Character::Any, Pitch::Any, 2}},
      {"pop", {0.3, Character::Tone, Pitch::Rises, 5}},
      {"whoosh", {0.8, Character::Noise}},
      {"success", {1.2, Character::Tone, Pitch::Rises, 5}},
      {"fanfare", {2.0, Character::Tone, Pitch::Any, 40, 2}},
      {"cheer", {1.2, Character::Tone, Pitch::Rises, 10}},
      {"shutter", {0.4, Character::Noise, Pitch::Any, 2, 2}},
      {"write", {2.0, Character::Noise, Pitch::Any, 1000, 3}},
      {"scrub", {2.0, Character::Noise, Pitch::Any, 1000, 3}},
      {"rub", {2.0, Character::Noise, Pitch::Any, 1000, 2}},
      {"eat", {1.5, Character::Noise, Pitch::Any, 10, 3}},
      {"drink", {2.0, Character::Tone, Pitch::Rises, 30, 2}},
      {"voice", {1.5, Character::Tone, Pitch::Any, 1000, 2}},
      {"fire", {3.0, Character::Noise}},
      {"pour", {3.0, Character::Noise}},
      {"clank", {1.0, Character::Any, Pitch::Any, 3}},
      {"thunk", {0.5, Character::Tone, Pitch::Falls, 5}},
      {"splash", {1.0, Character::Noise, Pitch::Any, 10}},
      {"squeak", {0.6, Character::Tone, Pitch::Rises}},
      {"heartbeat", {1.5, Character::Tone, Pitch::Any, 10, 2}},
      {"slide", {0.6, Character::Any, Pitch::Any, 1000, 2}},
      {"nails", {1.0, Character::Any, Pitch::Any, 3, 3}},
      {"hammer", {1.0, Character::Any, Pitch::Any, 3}},
      {"sparkle", {1.2, Character::Tone, Pitch::Rises, 5}},
      {"snip", {1.0, Character::Noise, Pitch::Any, 1000, 2}},
      {"drip", {1.5, Character::Tone, Pitch::Rises, 5, 2}},
      {"chime", {1.0, Character::Tone}},
      {"music", {30.0, Character::Tone}},
  };
  return t;
}

std::vector<std::vector<std::string>> soundRows() {
  return contenttest::tableRows(std::string(CORAL_SOURCE_DIR) + "/content/sounds.txt");
}

TEST(GeneratedSounds, EachShowsThePurposeItsRowNames) {
  const auto rows = soundRows();
  ASSERT_FALSE(rows.empty());
  for (const auto& w : rows) {
    SCOPED_TRACE(w[0]);
    ASSERT_GE(w.size(), 2u) << "no purpose";
    const auto trait = traits().find(w[1]);
    ASSERT_NE(trait, traits().end()) << "unknown purpose " << w[1];
    const Trait& t = trait->second;
    const Measured m = measure(samplesOf(w[0]));
    EXPECT_LE(m.seconds, t.maxSeconds);
    EXPECT_LT(m.peak, 0.98) << "at full scale: clipped";
    EXPECT_GT(m.rms, 0.02) << "as good as silent";
    if (t.character == Character::Tone) {
      EXPECT_GT(m.tonality, 0.8) << "not a tone";
    } else if (t.character == Character::Noise) {
      EXPECT_LT(m.tonality, 0.5) << "not noise";
    }
    if (t.pitch == Pitch::Rises) {
      EXPECT_GT(m.lastHz, 1.2 * m.firstHz) << m.firstHz << " Hz to " << m.lastHz << " Hz";
    } else if (t.pitch == Pitch::Falls) {
      EXPECT_LT(m.lastHz * 1.2, m.firstHz) << m.firstHz << " Hz to " << m.lastHz << " Hz";
    }
    EXPECT_LE(m.attackMs, t.maxAttackMs);
    EXPECT_GE(m.onsets, t.minOnsets);
  }
}

// The game plays these looped (fire, heating and pouring, the rub tools,
// scissors, syrup, stethoscope, hammer, pencil, drinking, the music).
TEST(GeneratedSounds, LoopedSoundsJoinTheirEndToTheirStartWithoutAClick) {
  for (const char* name :
       {"bg.mp3", "sounds/fire.mp3", "sounds/heat-liquid.mp3", "sounds/brush_hair.mp3", "sounds/cotton.mp3",
        "sounds/paint-brush.mp3", "sounds/scissor.mp3", "sounds/drop.mp3", "sounds/syrup sound.mp3",
        "sounds/stethoscope.mp3", "sounds/hammer.mp3", "sounds/PencilSounds.mp3", "sounds/drinking.mp3"}) {
    const Measured m = measure(samplesOf(name));
    EXPECT_LE(m.joinStep, m.stepNearJoin) << name;
    // Nor does it fade out at its end (a dip at every repeat), unless it is
    // quiet there anyway.
    if (m.beforeEndLevel > 0.01 * m.peak) {
      EXPECT_GT(m.endLevel, 0.4 * m.beforeEndLevel) << name;
    }
    EXPECT_GT(m.seconds, 0.3) << name;
  }
  // The music is a whole tune, not a short cycle.
  EXPECT_GE(measure(samplesOf("bg.mp3")).seconds, 8);
}

// A one-shot stops on silence, so the cut at its end is no click either.
TEST(GeneratedSounds, OneShotsEndInSilence) {
  for (const char* name : {"sounds/selection.mp3", "sounds/completion.mp3", "sounds/Exp/0.mp3", "sounds/eating.mp3",
                           "sounds/welcome.mp3", "sounds/colorPaint.mp3"}) {
    const std::vector<double> x = samplesOf(name);
    ASSERT_FALSE(x.empty()) << name;
    EXPECT_LT(std::abs(x.back()), 0.001) << name;
    EXPECT_LT(std::abs(x.front()), 0.01) << name;
  }
}

class SoundGenerator : public harness::EngineTest {
 protected:
  int generate(const std::string& out) {
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + CORAL_CONTENTGEN_BIN + " --source '" +
                                source() + "' --out '" + out + "' >/dev/null 2>'" + writableDir() + "err.txt'";
    return std::system(command.c_str());
  }
  void table(const std::string& text) {
    fs::create_directories(source());
    std::ofstream(source() + "sounds.txt") << text;
  }
  std::string source() const { return writableDir() + "src/"; }
  std::string errors() const { return readFile(writableDir() + "err.txt"); }
};

TEST_F(SoundGenerator, MakesTheSameBytesOnEveryRun) {
  table("a.mp3 fire loop\nb.mp3 voice syllables 2\nc.mp3 cheer variant 4\nd.mp3\n");
  ASSERT_EQ(generate(writableDir() + "one"), 0);
  ASSERT_EQ(generate(writableDir() + "two"), 0);
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) {
    const std::string one = readFile(writableDir() + "one/" + name);
    EXPECT_GT(one.size(), 44u) << name;
    EXPECT_EQ(one, readFile(writableDir() + "two/" + name)) << name;
  }
}

TEST_F(SoundGenerator, StopsOnARowItCannotMake) {
  for (const char* row : {"x.mp3 kazoo", "x.mp3 click length 2", "x.mp3 pop pitch", "x.mp3 pop pitch high",
                          "x.mp3 cheer variant 13", "x.mp3 voice syllables 1.5"}) {
    table(std::string("ok.mp3 click\n") + row + "\n");
    EXPECT_NE(generate(writableDir() + "out"), 0) << row;
    EXPECT_NE(errors().find("sounds.txt:2: x.mp3: "), std::string::npos) << row << ": " << errors();
  }
}

}  // namespace
