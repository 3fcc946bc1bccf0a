// The sound synthesiser: a purpose word and a few parameters become a short
// effect, a loop or the background music, the way game sound-effect makers
// build them: oscillators with envelopes and pitch slides, noise through
// low-, high- and band-pass filters, short arpeggios.
//
// A looped sound is made on a circular track: whatever runs past its end
// (a note's release, a stroke that starts late) is added to its start, and
// noise beds are filtered round the loop twice so the filter state at the
// start is the one the end leaves. The last sample therefore leads into the
// first as any sample leads into the next, and the loop repeats without a
// click.
#include "content/generator/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace contentgen {

namespace {

constexpr double kRate = kSoundRate;
constexpr double kTau = 2 * std::numbers::pi;

// splitmix64: the sound's own noise and choices, seeded by its name.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }
  double between(double a, double b) { return a + (b - a) * uniform(); }
  double white() { return 2 * uniform() - 1; }

 private:
  std::uint64_t state_;
};

double semitones(double f, double n) { return f * std::pow(2.0, n / 12.0); }
double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The samples of one sound. A looping track wraps what runs past either end.
class Track {
 public:
  Track(double seconds, bool loop) : s_(std::size_t(std::max(1L, std::lround(seconds * kRate))), 0.0), loop_(loop) {}
  long size() const { return long(s_.size()); }
  double seconds() const { return double(s_.size()) / kRate; }
  bool loop() const { return loop_; }
  void add(long i, double v) {
    const long n = size();
    if (loop_) i = ((i % n) + n) % n;
    else if (i < 0 || i >= n) return;
    s_[std::size_t(i)] += v;
  }
  std::vector<double>& samples() { return s_; }

 private:
  std::vector<double> s_;
  bool loop_;
};

// Linear attack, an exponential fall towards the sustain level (time
// constant `decay`) while the note is held, then a linear release.
struct Env {
  double attack = 0.005, decay = 0.1, sustain = 0, release = 0.02;
  double held(double t) const {
    return t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
  }
  double at(double t, double hold) const {
    if (t < 0 || t >= hold + release) return 0;
    return t < hold ? held(t) : held(hold) * (1 - (t - hold) / release);
  }
};

enum class Wave { Sine, Triangle, Square, Brass, Bell, Metal, Voice };

// The sum of a wave's harmonics up to 10 kHz, so that a bright wave does
// not fold back below the top of the band as inharmonic whistles.
double harmonics(double p, double hz, const std::function<double(int)>& amp) {
  double v = 0;
  for (int k = 1; k * hz < 10000 && k <= 40; ++k) v += amp(k) * std::sin(kTau * k * p);
  return v;
}

// One oscillator value at phase `p` (in cycles), frequency `hz` and time `t`
// into the note.
double wave(Wave w, double p, double hz, double t) {
  const double f = p - std::floor(p);
  switch (w) {
    case Wave::Sine: return std::sin(kTau * p);
    case Wave::Triangle: return 1 - 4 * std::abs(f - 0.5);
    case Wave::Square:  // a quarter-duty pulse: a chiptune's voice
      return harmonics(p, hz, [](int k) { return 1.2 * std::sin(std::numbers::pi * k * 0.25) / k; });
    case Wave::Brass: {  // the first harmonics of a saw: bright but not harsh
      double v = 0;
      for (int k = 1; k <= 6; ++k) v += std::sin(kTau * k * p) / k;
      return v * 0.6;
    }
    case Wave::Bell:  // harmonic overtones that fade before the fundamental
      return std::sin(kTau * p) + 0.5 * std::sin(kTau * 2 * p) * std::exp(-t * 14) +
             0.3 * std::sin(kTau * 3 * p) * std::exp(-t * 24);
    case Wave::Metal:  // inharmonic partials: struck metal
      return std::sin(kTau * p) + 0.7 * std::sin(kTau * 2.76 * p) * std::exp(-t * 10) +
             0.5 * std::sin(kTau * 5.4 * p) * std::exp(-t * 22) + 0.3 * std::sin(kTau * 8.93 * p) * std::exp(-t * 35);
    case Wave::Voice:  // a buzz for the formant filters, its overtones falling as a throat's do
      return harmonics(p, hz, [](int k) { return 0.8 / std::pow(k, 1.5); });
  }
  return 0;
}

struct Note {
  double start = 0, hold = 0.1;  // seconds
  double from = 440, to = 0;     // Hz at the start and after `slide` seconds (0: no slide)
  double slide = 0;              // 0: the slide takes the whole hold
  Wave shape = Wave::Sine;
  double amp = 1;
  Env env;
  double vibratoHz = 0, vibrato = 0;  // vibrato depth as a fraction of the frequency
};

void play(Track& track, const Note& n) {
  const long first = std::lround(n.start * kRate);
  const long count = std::lround((n.hold + n.env.release) * kRate);
  const double to = n.to > 0 ? n.to : n.from;
  const double slide = n.slide > 0 ? n.slide : n.hold;
  double phase = 0;
  for (long i = 0; i < count; ++i) {
    const double t = double(i) / kRate;
    double f = n.from * std::pow(to / n.from, std::min(1.0, t / slide));
    if (n.vibrato > 0) f *= 1 + n.vibrato * std::sin(kTau * n.vibratoHz * t) * std::min(1.0, t / 0.1);
    track.add(first + i, n.amp * n.env.at(t, n.hold) * wave(n.shape, phase, f, t));
    phase += f / kRate;
  }
}

// A second-order filter (the usual cookbook forms).
class Biquad {
 public:
  enum Kind { LowPass, HighPass, BandPass };
  Biquad(Kind kind, double hz, double q) : kind_(kind), q_(q) { tune(hz); }
  void tune(double hz) {
    const double w = kTau * std::clamp(hz, 20.0, kRate * 0.45) / kRate, c = std::cos(w), a = std::sin(w) / (2 * q_);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind_) {
      case LowPass: b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2; break;
      case HighPass: b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2; break;
      case BandPass: b0 = a, b1 = 0, b2 = -a; break;
    }
    const double a0 = 1 + a;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * c / a0, a2_ = (1 - a) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  Kind kind_;
  double q_;
  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A burst of filtered noise; the filter's centre slides from `from` to `to`.
// `grain` roughens it with a random flutter every few milliseconds (bristles,
// a pencil's scratch, a crunch).
struct Burst {
  double start = 0, hold = 0.1;
  Env env;
  double amp = 1;
  Biquad::Kind filter = Biquad::BandPass;
  double from = 1000, to = 0, q = 1;
  double grain = 0;
  bool steep = false;  // two filters in a row: a darker, narrower band
};

void noise(Track& track, Rng& rng, const Burst& b) {
  Biquad f(b.filter, b.from, b.q), g(b.filter, b.from, b.q);
  const long first = std::lround(b.start * kRate);
  const long count = std::lround((b.hold + b.env.release) * kRate);
  const double to = b.to > 0 ? b.to : b.from;
  double flutter = 1;
  for (long i = 0; i < count; ++i) {
    const double t = double(i) / kRate;
    if (i % 32 == 0 && to != b.from) {
      const double hz = b.from * std::pow(to / b.from, std::min(1.0, t / b.hold));
      f.tune(hz);
      g.tune(hz);
    }
    if (b.grain > 0 && i % 90 == 0) flutter = 1 - b.grain * rng.uniform();
    const double y = f(rng.white());
    track.add(first + i, b.amp * flutter * b.env.at(t, b.hold) * (b.steep ? g(y) : y));
  }
}

// A steady noise bed over the whole track (a fire's roar, a stream of
// water), shaped by `level(t)`. On a looping track the filter runs round
// the loop twice and keeps the second pass, so the bed has no seam.
void bed(Track& track, Rng& rng, Biquad filter, double amp, const std::function<double(double)>& level) {
  std::vector<double> white(std::size_t(track.size()));
  for (double& w : white) w = rng.white();
  const int passes = track.loop() ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (long i = 0; i < track.size(); ++i) {
      const double y = filter(white[std::size_t(i)]);
      if (pass == passes - 1) track.add(i, amp * level(double(i) / kRate) * y);
    }
}

// --- the purposes ----------------------------------------------------------------

struct Args {
  const SoundRecipe& recipe;
  Rng& rng;
  double param(const char* name, double fallback) const {
    const auto it = recipe.params.find(name);
    return it == recipe.params.end() ? fallback : it->second;
  }
  Track track(double seconds) const { return Track(param("length", seconds), recipe.loop); }
};

// A short, bright tap: a sine blip with a click of noise on its front.
Track click(const Args& a) {
  Track t = a.track(0.07);
  const double p = a.param("pitch", 1400);
  play(t, {.start = 0, .hold = 0.06, .from = p, .to = p * 0.7, .env = {0.0004, 0.012, 0, 0.008}});
  noise(t, a.rng, {.hold = 0.004, .env = {0.0002, 0.002, 0, 0.002}, .amp = 0.6, .filter = Biquad::HighPass, .from = 3000});
  return t;
}

// A bubble bursting: a sine whose pitch leaps up as it fades.
Track pop(const Args& a) {
  Track t = a.track(0.16);
  const double p = a.param("pitch", 320);
  play(t, {.hold = 0.13, .from = p, .to = p * 3.2, .slide = 0.09, .env = {0.002, 0.045, 0, 0.02}});
  return t;
}

// Air rushing past: band-passed noise swelling and rising.
Track whoosh(const Args& a) {
  Track t = a.track(0.5);
  const double p = a.param("pitch", 500);
  const double len = t.seconds();
  noise(t, a.rng,
        {.hold = len * 0.55, .env = {len * 0.4, len * 0.3, 0.3, len * 0.4}, .from = p, .to = p * 5, .q = 1.6});
  return t;
}

// Three rising bell notes: a task done.
Track success(const Args& a) {
  Track t = a.track(0.8);
  const double p = a.param("pitch", 784);
  const int steps[] = {0, 4, 7, 12};
  for (int i = 0; i < 4; ++i)
    play(t, {.start = i * 0.07, .hold = i == 3 ? 0.45 : 0.12, .from = semitones(p, steps[i]), .shape = Wave::Bell,
             .amp = i == 3 ? 1.0 : 0.7, .env = {0.003, i == 3 ? 0.25 : 0.09, 0, 0.05}});
  return t;
}

// Ta-ta-ta-taaa on brass, the last note a full major chord with vibrato.
Track fanfare(const Args& a) {
  Track t = a.track(1.5);
  const double p = a.param("pitch", 392);  // the pickup notes; the chord is a fourth above
  const Env brass{0.02, 0.25, 0.7, 0.03};
  for (int i = 0; i < 3; ++i)
    play(t, {.start = i * 0.13, .hold = 0.07, .from = p, .shape = Wave::Brass, .amp = 0.8, .env = brass});
  for (int step : {5, 9, 12})
    play(t, {.start = 0.4, .hold = 0.9, .from = semitones(p, step), .shape = Wave::Brass, .amp = step == 12 ? 0.8 : 0.5,
             .env = {0.03, 0.4, 0.6, 0.15}, .vibratoHz = 5.5, .vibrato = 0.008});
  return t;
}

// Thirteen little tunes of joy: each a quick arpeggio in a major key that
// ends on its highest note, held with vibrato.
Track cheer(const Args& a) {
  static const std::vector<std::vector<int>> kMotifs = {
      {0, 4, 7, 12},    {0, 7, 12, 16},    {7, 4, 7, 12, 16}, {0, 4, 7, 4, 12},      {0, 12, 16, 19},
      {0, 2, 4, 7, 9, 12}, {4, 7, 12, 16},  {0, 0, 7, 12},     {0, 4, 0, 7, 12},      {12, 16, 19, 24},
      {0, 5, 9, 12},    {-5, 0, 4, 7},     {0, 4, 2, 5, 4, 7, 12}};
  static const int kRoots[] = {0, 2, 4, 5, 7, -3, 0, 2, 5, -5, 4, 7, -1};  // semitones from C5
  static const Wave kShapes[] = {Wave::Square, Wave::Triangle, Wave::Bell};
  const int v = int(a.param("variant", 0)) % int(kMotifs.size());
  const std::vector<int>& motif = kMotifs[std::size_t(v)];
  const double root = a.param("pitch", semitones(523.25, kRoots[v]));
  const Wave shape = kShapes[v % 3];
  const double step = 0.065 + 0.01 * (v % 3);
  Track t(step * double(motif.size() - 1) + 0.42, a.recipe.loop);
  for (std::size_t i = 0; i < motif.size(); ++i) {
    const bool last = i + 1 == motif.size();
    const double f = semitones(root, motif[i]);
    play(t, {.start = step * double(i), .hold = last ? 0.26 : step * 0.85, .from = f,
             .to = last && v % 4 == 3 ? semitones(f, 2) : f, .slide = 0.12, .shape = shape,
             .amp = last ? 1.0 : 0.75, .env = {0.004, last ? 0.3 : 0.08, last ? 0.5 : 0.3, last ? 0.12 : 0.015},
             .vibratoHz = last ? 6.5 : 0, .vibrato = last ? 0.012 : 0});
  }
  return t;
}

// A camera: the shutter's sharp click, the blades' brief whirr, the second click.
Track shutter(const Args& a) {
  Track t = a.track(0.3);
  const Env snap{0.0003, 0.006, 0, 0.01};
  noise(t, a.rng, {.hold = 0.02, .env = snap, .filter = Biquad::HighPass, .from = 2500, .q = 0.7});
  noise(t, a.rng, {.start = 0.015, .hold = 0.05, .env = {0.01, 0.04, 0, 0.02}, .amp = 0.25, .from = 1800, .q = 2});
  noise(t, a.rng, {.start = 0.1, .hold = 0.02, .env = snap, .amp = 0.8, .filter = Biquad::HighPass, .from = 1800,
                   .q = 0.7});
  play(t, {.start = 0.1, .hold = 0.03, .from = 900, .amp = 0.3, .env = {0.0005, 0.01, 0, 0.01}});
  return t;
}

// Strokes of filtered noise with a flutter, spread round the track: a
// pencil's scratch, a brush's bristles, a cloth's rub.
struct Strokes {
  double seconds;  // the default length
  int count;
  double pitch, q;  // the band's default centre and its narrowness
  double grain, gap;  // the flutter's depth; the quiet between strokes, as a fraction of each
  bool steep;
};

constexpr Strokes kPencil{1.2, 5, 3800, 1.8, 0.8, 0.25, false};
constexpr Strokes kBristles{0.8, 4, 2800, 0.9, 0.5, 0.1, false};
constexpr Strokes kCloth{1.2, 3, 900, 0.7, 0.15, 0.05, true};

template <const Strokes& S>
Track strokes(const Args& a) {
  Track t = a.track(S.seconds);
  const double each = t.seconds() / S.count, centre = a.param("pitch", S.pitch);
  for (int i = 0; i < S.count; ++i) {
    const double len = each * a.rng.between(1 - S.gap - 0.1, 1 - S.gap);
    noise(t, a.rng,
          {.start = each * i, .hold = len * 0.75, .env = {len * 0.25, len, 1, len * 0.25},
           .amp = a.rng.between(0.75, 1), .from = centre * a.rng.between(0.85, 1.15),
           .to = centre * a.rng.between(0.85, 1.15), .q = S.q, .grain = S.grain, .steep = S.steep});
  }
  return t;
}

// Three bites: crunchy noise with a crackle, over a soft low thump.
Track eat(const Args& a) {
  Track t = a.track(0.95);
  for (int i = 0; i < 3; ++i) {
    const double at = 0.3 * i;
    noise(t, a.rng, {.start = at, .hold = 0.1, .env = {0.004, 0.05, 0.2, 0.06}, .from = 1600, .q = 0.8, .grain = 0.9});
    play(t, {.start = at, .hold = 0.05, .from = 160, .to = 90, .amp = 0.2, .env = {0.003, 0.03, 0, 0.03}});
  }
  return t;
}

// Two gulps: a low bloop whose pitch rises as it is swallowed.
Track drink(const Args& a) {
  Track t = a.track(1.0);
  const double p = a.param("pitch", 190);
  const double each = t.seconds() / 2;
  for (int i = 0; i < 2; ++i) {
    play(t, {.start = each * i, .hold = 0.13, .from = p * (i ? 1.1 : 1), .to = p * 1.9, .env = {0.01, 0.08, 0.4, 0.06}});
    noise(t, a.rng, {.start = each * i, .hold = 0.08, .env = {0.01, 0.05, 0, 0.04}, .amp = 0.1,
                     .filter = Biquad::LowPass, .from = 600, .q = 0.7});
  }
  return t;
}

// Babble of a friendly character: syllables of a buzzing voice through two
// vowel formants, each with a breath of a consonant before it; the pitch
// lifts as a child's voice does when it calls out.
Track voice(const Args& a) {
  static const double kVowels[][2] = {{850, 1300}, {500, 2100}, {350, 2500}, {560, 950}, {400, 850}};
  constexpr double kGap = 0.07;  // between syllables, so each is heard on its own
  const int syllables = int(a.param("syllables", 3));
  const double p = a.param("pitch", 280);
  std::vector<double> lengths;
  double total = 0.05;
  for (int i = 0; i < syllables; ++i) {
    lengths.push_back(a.rng.between(0.13, 0.2) + (i + 1 == syllables ? 0.08 : 0));
    total += lengths.back() + kGap;
  }
  Track t(total, a.recipe.loop);
  double at = 0.02;
  for (int i = 0; i < syllables; ++i) {
    const double len = lengths[std::size_t(i)];
    const double* vowel = kVowels[a.rng.next() % 5];
    Track buzz(len + 0.05, false);
    const double lift = 1 + 0.12 * i / std::max(1, syllables - 1);
    play(buzz, {.hold = len, .from = p * lift * a.rng.between(0.95, 1.05), .to = p * lift * a.rng.between(1.05, 1.25),
                .shape = Wave::Voice, .env = {0.02, 0.12, 0.5, 0.04}, .vibratoHz = 5, .vibrato = 0.015});
    Biquad f1(Biquad::BandPass, vowel[0] * 1.15, 5), f2(Biquad::BandPass, vowel[1] * 1.15, 8);
    std::vector<double> said;
    double energy = 0;
    for (double x : buzz.samples()) {
      said.push_back(f1(x) + 0.6 * f2(x));
      energy += said.back() * said.back();
    }
    // Every syllable as loud as the others, whatever its vowel lets through.
    const double level = energy > 0 ? 1 / std::sqrt(energy / double(said.size())) : 0;
    for (std::size_t j = 0; j < said.size(); ++j) t.add(std::lround(at * kRate) + long(j), level * said[j]);
    if (a.rng.next() % 2)
      noise(t, a.rng, {.start = at - 0.015, .hold = 0.02, .env = {0.005, 0.02, 0, 0.01}, .amp = 0.3,
                       .filter = Biquad::HighPass, .from = 3500});
    at += len + kGap;
  }
  return t;
}

// A campfire: a low roar that breathes slowly, and crackles.
Track fire(const Args& a) {
  Track t = a.track(2.0);
  const double len = t.seconds();
  bed(t, a.rng, Biquad(Biquad::LowPass, 350, 0.7), 0.9, [len](double s) { return 0.8 + 0.2 * std::cos(kTau * s / len); });
  const int crackles = int(len * 14);
  for (int i = 0; i < crackles; ++i)
    noise(t, a.rng, {.start = a.rng.between(0, len), .hold = 0.004, .env = {0.0003, 0.003, 0, 0.003},
                     .amp = a.rng.between(0.3, 1.0), .filter = Biquad::HighPass, .from = 2000});
  return t;
}

// Warm water pouring: a stream of band-passed noise that wavers, with
// bubbles rising in it.
Track pour(const Args& a) {
  Track t = a.track(1.6);
  const double p = a.param("pitch", 900), len = t.seconds();
  bed(t, a.rng, Biquad(Biquad::BandPass, p, 0.8), 1.0,
      [len](double s) { return 0.75 + 0.15 * std::sin(kTau * 3 * s / len) + 0.1 * std::sin(kTau * 7 * s / len); });
  const int bubbles = int(len * 7);
  for (int i = 0; i < bubbles; ++i) {
    const double f = p * a.rng.between(0.7, 1.3);
    play(t, {.start = a.rng.between(0, len), .hold = 0.04, .from = f, .to = f * 1.8, .amp = 0.06,
             .env = {0.003, 0.02, 0, 0.01}});
  }
  return t;
}

// A metal bin set down: a struck metal tone and the knock of its landing.
Track clank(const Args& a) {
  Track t = a.track(0.6);
  const double p = a.param("pitch", 330);
  play(t, {.hold = 0.5, .from = p, .shape = Wave::Metal, .env = {0.001, 0.15, 0, 0.08}});
  noise(t, a.rng, {.hold = 0.03, .env = {0.0005, 0.015, 0, 0.01}, .amp = 1.2, .from = 800, .q = 0.8});
  return t;
}

// Something soft dropped in: a low thump falling in pitch.
Track thunk(const Args& a) {
  Track t = a.track(0.3);
  const double p = a.param("pitch", 170);
  play(t, {.hold = 0.22, .from = p, .to = p * 0.5, .slide = 0.12, .env = {0.002, 0.07, 0, 0.05}});
  noise(t, a.rng, {.hold = 0.03, .env = {0.0005, 0.012, 0, 0.01}, .amp = 0.5, .filter = Biquad::LowPass, .from = 900});
  return t;
}

// Paint or water hitting a surface: a burst of noise falling from bright to
// dull, and a few droplets after it.
Track splash(const Args& a) {
  Track t = a.track(0.65);
  const double p = a.param("pitch", 2600);
  noise(t, a.rng, {.hold = 0.2, .env = {0.004, 0.12, 0, 0.1}, .from = p, .to = p / 4, .q = 0.7});
  for (int i = 0; i < 4; ++i) {
    const double f = a.rng.between(700, 1400);
    play(t, {.start = a.rng.between(0.12, 0.45), .hold = 0.05, .from = f, .to = f * 1.7, .amp = 0.2,
             .env = {0.002, 0.02, 0, 0.01}});
  }
  return t;
}

// Squeaky clean: a rubbery squeak sliding up with a wobble.
Track squeak(const Args& a) {
  Track t = a.track(0.32);
  const double p = a.param("pitch", 1100);
  play(t, {.hold = 0.26, .from = p, .to = p * 1.9, .shape = Wave::Triangle, .env = {0.01, 0.3, 0.6, 0.05},
           .vibratoHz = 18, .vibrato = 0.03});
  return t;
}

// Lub-dub: two low beats, the second softer; a triangle wave, so its
// overtones carry the beat on a small speaker that cannot play the fundamental.
Track heartbeat(const Args& a) {
  Track t = a.track(0.85);
  const double p = a.param("pitch", 75);
  play(t, {.hold = 0.12, .from = p, .to = p * 0.75, .shape = Wave::Triangle, .env = {0.004, 0.05, 0, 0.05}});
  play(t, {.start = 0.24, .hold = 0.1, .from = p * 1.15, .to = p * 0.8, .shape = Wave::Triangle, .amp = 0.7,
           .env = {0.004, 0.04, 0, 0.05}});
  return t;
}

// A piece slid into place: a short scrape, then the knock as it seats.
Track slide(const Args& a) {
  Track t = a.track(0.4);
  noise(t, a.rng, {.hold = 0.2, .env = {0.04, 0.2, 0.8, 0.02}, .amp = 1.2, .from = 900, .to = 1800, .q = 1.2, .grain = 0.3});
  noise(t, a.rng, {.start = 0.27, .hold = 0.03, .env = {0.0005, 0.02, 0, 0.02}, .from = 1400, .q = 1});
  play(t, {.start = 0.27, .hold = 0.08, .from = a.param("pitch", 620), .amp = 0.6, .env = {0.001, 0.03, 0, 0.03}});
  return t;
}

// A handful of nails: small bright metal pings tumbling.
Track nails(const Args& a) {
  Track t = a.track(0.85);
  const double p = a.param("pitch", 2600);
  for (int i = 0; i < 7; ++i)
    play(t, {.start = i * 0.09 + a.rng.between(0, 0.02), .hold = 0.1, .from = p * a.rng.between(0.8, 1.3),
             .shape = Wave::Metal, .amp = a.rng.between(0.6, 1.0), .env = {0.0005, 0.025, 0, 0.03}});
  return t;
}

// A hammer blow: a wooden thud under the ring of a struck nail.
Track hammer(const Args& a) {
  Track t = a.track(0.6);
  const double p = a.param("pitch", 1500);
  play(t, {.hold = 0.1, .from = 130, .to = 70, .env = {0.001, 0.04, 0, 0.03}});
  play(t, {.hold = 0.2, .from = p, .shape = Wave::Metal, .amp = 0.5, .env = {0.0005, 0.05, 0, 0.05}});
  noise(t, a.rng, {.hold = 0.01, .env = {0.0003, 0.004, 0, 0.004}, .amp = 0.8, .filter = Biquad::HighPass, .from = 2500});
  return t;
}

// Twinkling stars: a quick run of high bell notes up a pentatonic scale.
Track sparkle(const Args& a) {
  Track t = a.track(0.85);
  const double p = a.param("pitch", 1320);
  const int steps[] = {0, 2, 4, 7, 9, 12, 14, 16};
  for (int i = 0; i < 8; ++i)
    play(t, {.start = i * 0.05, .hold = 0.22, .from = semitones(p, steps[i]), .shape = Wave::Bell,
             .amp = 0.5 + 0.06 * i, .env = {0.002, 0.08, 0, 0.05}});
  return t;
}

// Scissors: the blades' scrape and the snap as they close.
Track snip(const Args& a) {
  Track t = a.track(0.55);
  const double p = a.param("pitch", 3200);
  noise(t, a.rng, {.hold = 0.05, .env = {0.015, 0.04, 0.5, 0.015}, .amp = 1.2, .from = p, .q = 2, .grain = 0.4});
  noise(t, a.rng, {.start = 0.1, .hold = 0.012, .env = {0.0003, 0.006, 0, 0.006}, .filter = Biquad::HighPass,
                   .from = 3000});
  play(t, {.start = 0.1, .hold = 0.06, .from = p, .shape = Wave::Metal, .amp = 0.35, .env = {0.0005, 0.02, 0, 0.02}});
  return t;
}

// Drops falling: a sine that rises quickly as each drop lands.
Track drip(const Args& a) {
  Track t = a.track(0.9);
  const double p = a.param("pitch", 520), each = t.seconds() / 2;
  for (int i = 0; i < 2; ++i)
    play(t, {.start = each * i, .hold = 0.12, .from = p * (i ? 1.2 : 1), .to = p * (i ? 1.2 : 1) * 2.6, .slide = 0.035,
             .env = {0.001, 0.06, 0, 0.03}});
  return t;
}

// A tune of two to four notes chosen by the name, on a pentatonic scale:
// for a name with no purpose.
Track chime(const Args& a) {
  static const int kScale[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
  const int notes = 2 + int(a.rng.next() % 3);
  const double each = a.rng.between(0.09, 0.17), p = a.param("pitch", semitones(262, double(a.rng.next() % 12)));
  Track t(each * notes + 0.1, a.recipe.loop);
  for (int i = 0; i < notes; ++i)
    play(t, {.start = each * i, .hold = each, .from = semitones(p, kScale[a.rng.next() % 10]), .shape = Wave::Triangle,
             .env = {0.005, each, 0, 0.08}});
  return t;
}

// The background music: eight bars in C major, a soft melody over pads and a
// plucked bass (I V vi IV I IV ii V: the last bar leads back to the first).
Track music(const Args& a) {
  const double beat = 60.0 / a.param("tempo", 120);
  Track t(beat * 32, a.recipe.loop);
  struct Chord {
    int bass;
    int tones[3];
  };
  static const Chord kChords[8] = {{48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}}, {41, {57, 60, 65}},
                                   {48, {60, 64, 67}}, {41, {57, 60, 65}}, {50, {57, 62, 65}}, {43, {59, 62, 67}}};
  struct Tone {
    double beat, beats;
    int midi;
  };
  static const Tone kMelody[] = {
      {0, 1, 76},  {1, 1, 79},  {2, 1.5, 84},  {3.5, 0.5, 83}, {4, 1, 81},    {5, 1, 79},     {6, 2, 74},
      {8, 1, 72},  {9, 1, 76},  {10, 1.5, 81}, {11.5, 0.5, 79}, {12, 1, 77},  {13, 1, 76},    {14, 2, 72},
      {16, 0.5, 76}, {16.5, 0.5, 77}, {17, 1, 79}, {18, 1, 76}, {19, 1, 84}, {20, 1, 81},     {21, 1, 84},
      {22, 1, 81}, {23, 1, 77}, {24, 1, 77},  {25, 1, 76},   {26, 1, 74},   {27, 1, 77},    {28, 1.5, 74},
      {29.5, 0.5, 71}, {30, 1, 67}};
  for (int bar = 0; bar < 8; ++bar) {
    const Chord& c = kChords[bar];
    for (int tone : c.tones)
      play(t, {.start = bar * 4 * beat, .hold = 4 * beat - 0.15, .from = midiHz(tone), .amp = 0.1,
               .env = {0.12, 0.8, 0.7, 0.3}});
    for (int b = 0; b < 4; b += 2)
      play(t, {.start = (bar * 4 + b) * beat, .hold = 1.8 * beat, .from = midiHz(c.bass + (b ? 7 : 0)),
               .shape = Wave::Triangle, .amp = 0.35, .env = {0.01, 0.35, 0.2, 0.12}});
  }
  for (const Tone& m : kMelody)
    play(t, {.start = m.beat * beat, .hold = m.beats * beat * 0.9, .from = midiHz(m.midi), .shape = Wave::Triangle,
             .amp = 0.3, .env = {0.015, 0.3, 0.55, 0.12}, .vibratoHz = 5, .vibrato = 0.004});
  return t;
}

struct Purpose {
  const char* name;
  const char* params;  // the parameters it reads, each between spaces
  double peak;         // the loudest sample, as a fraction of full scale
  Track (*make)(const Args&);
};

const Purpose kPurposes[] = {
    {"click", " pitch ", 0.7, click},
    {"pop", " pitch ", 0.7, pop},
    {"whoosh", " pitch length ", 0.6, whoosh},
    {"success", " pitch ", 0.7, success},
    {"fanfare", " pitch ", 0.7, fanfare},
    {"cheer", " variant pitch ", 0.7, cheer},
    {"shutter", " ", 0.75, shutter},
    {"write", " pitch length ", 0.5, strokes<kPencil>},
    {"scrub", " pitch length ", 0.55, strokes<kBristles>},
    {"rub", " pitch length ", 0.5, strokes<kCloth>},
    {"eat", " ", 0.7, eat},
    {"drink", " pitch length ", 0.6, drink},
    {"voice", " syllables pitch ", 0.7, voice},
    {"fire", " length ", 0.5, fire},
    {"pour", " pitch length ", 0.5, pour},
    {"clank", " pitch ", 0.7, clank},
    {"thunk", " pitch ", 0.75, thunk},
    {"splash", " pitch ", 0.65, splash},
    {"squeak", " pitch ", 0.6, squeak},
    {"heartbeat", " pitch length ", 0.8, heartbeat},
    {"slide", " pitch ", 0.65, slide},
    {"nails", " pitch ", 0.6, nails},
    {"hammer", " pitch length ", 0.75, hammer},
    {"sparkle", " pitch ", 0.6, sparkle},
    {"snip", " pitch length ", 0.6, snip},
    {"drip", " pitch length ", 0.65, drip},
    {"chime", " pitch ", 0.5, chime},
    {"music", " tempo ", 0.5, music},
};

const Purpose* purposeNamed(const std::string& name) {
  for (const Purpose& p : kPurposes)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace

bool parseSoundRecipe(const std::vector<std::string>& words, SoundRecipe& recipe, std::string& error) {
  recipe = SoundRecipe{};
  recipe.purpose = words.empty() ? "chime" : words[0];
  const Purpose* purpose = purposeNamed(recipe.purpose);
  if (!purpose) {
    error = "unknown sound purpose \"" + recipe.purpose + "\"";
    return false;
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "loop") {
      recipe.loop = true;
      continue;
    }
    if (std::string(purpose->params).find(" " + w + " ") == std::string::npos || i + 1 == words.size()) {
      error = "\"" + recipe.purpose + "\" takes no parameter \"" + w + "\"" +
              (i + 1 == words.size() ? " (or its value is missing)" : "");
      return false;
    }
    char* end = nullptr;
    const double v = std::strtod(words[i + 1].c_str(), &end);
    // variant 0-12 and syllables 1-8 are whole numbers; the rest are above 0.
    const bool whole = w == "variant" || w == "syllables";
    const double high = w == "length" ? 30 : w == "pitch" ? 8000 : w == "tempo" ? 240 : w == "variant" ? 12 : 8;
    if (end == words[i + 1].c_str() || *end || !(v >= 0 && v <= high) || (w != "variant" && v == 0) ||
        (whole && v != std::floor(v))) {
      error = "bad value \"" + words[i + 1] + "\" for " + w;
      return false;
    }
    recipe.params[w] = v;
    ++i;
  }
  return true;
}

std::vector<std::int16_t> synthesiseSound(const SoundRecipe& recipe, std::uint64_t seed) {
  const Purpose* purpose = purposeNamed(recipe.purpose);
  if (!purpose) return {};
  Rng rng(seed);
  Track track = purpose->make(Args{recipe, rng});
  std::vector<double>& s = track.samples();
  // A one-shot ends in silence, so the mixer's cut at its end is no click.
  if (!recipe.loop) {
    const std::size_t fade = std::min(s.size(), std::size_t(kRate * 0.004));
    for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= double(i) / double(fade);
  }
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  const double gain = peak > 0 ? purpose->peak * 32767 / peak : 0;
  std::vector<std::int16_t> out;
  out.reserve(s.size());
  for (double v : s) out.push_back(std::int16_t(std::lround(std::clamp(v * gain, -32767.0, 32767.0))));
  return out;
}

std::string wavData(const std::vector<std::int16_t>& samples) {
  auto put = [](std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  };
  std::string s = "RIFF";
  put(s, std::uint32_t(36 + samples.size() * 2), 4);
  s += "WAVEfmt ";
  put(s, 16, 4);
  put(s, 1, 2);  // PCM
  put(s, 1, 2);  // mono
  put(s, kSoundRate, 4);
  put(s, kSoundRate * 2, 4);
  put(s, 2, 2);
  put(s, 16, 2);
  s += "data";
  put(s, std::uint32_t(samples.size() * 2), 4);
  for (std::int16_t v : samples) put(s, std::uint16_t(v), 2);
  return s;
}

}  // namespace contentgen
