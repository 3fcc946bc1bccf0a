// A particle emitter node loaded from a ".plist" file (an XML property list
// with one top-level <dict>).
//
// Keys read (all optional; a missing key takes the default in brackets):
//   maxParticles                 most particles alive at once [100]
//   duration                     seconds of emission; -1 (any negative)
//                                emits forever [-1]
//   emissionRate                 particles per second; 0 or missing:
//                                maxParticles / particleLifespan
//   particleLifespan             seconds a particle lives [1]
//   particleLifespanVariance     +/- on the life [0]
//   speed, speedVariance         start speed in units per second [0, 0]
//   angle, angleVariance         start direction in degrees, 0 = +x,
//                                counter-clockwise [90, 0]
//   gravityx, gravityy           acceleration in units per second^2 [0, 0]
//   startParticleSize            start diameter in units [16]
//   startParticleSizeVariance    [0]
//   finishParticleSize           end diameter; -1 keeps the start size [-1]
//   finishParticleSizeVariance   [0]
//                                (a size with its variance is held to
//                                kParticleSizeCap)
//   startColorRed/Green/Blue/Alpha               start colour, 0..1 [1]
//   startColorVarianceRed/Green/Blue/Alpha       [0]
//   finishColorRed/Green/Blue/Alpha              end colour, 0..1 [1, 1, 1, 0]
//   finishColorVarianceRed/Green/Blue/Alpha      [0]
//   sourcePositionVariancex/y    +/- spread of the birth place [0, 0]
//   positionType                 0: particles stay where they were born in
//                                the parent's space when the emitter moves
//                                (a trail); 1 or 2: they move with it [0]
//   textureFileName              the particle picture, resolved through the
//                                content search paths (relative names are
//                                tried beside the .plist first); a name
//                                that resolves nowhere is a content fault
//                                [none: flat squares]
// Values may be <real>, <integer>, <string> (numbers only where a number is
// expected), <true/> or <false/>. Other keys are ignored.
//
// Particles are born at the emitter's position in the parent's space plus
// the source variance. They are stepped once per frame while the node is
// running and not paused; variances draw from lrand48, so a seeded run is
// reproducible. Each particle is drawn as a square of its size, the texture
// tinted by its colour (a flat square without a texture).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

class Image;

// The emitter's settings as read from a file.
struct EmitterConfig {
  int maxParticles = 100;
  float duration = -1;
  float emissionRate = 0;  // 0 after parsing means "maxParticles / life"
  float life = 1, lifeVariance = 0;
  float speed = 0, speedVariance = 0;
  float angle = 90, angleVariance = 0;
  Vec2 gravity;
  float startSize = 16, startSizeVariance = 0;
  float endSize = -1, endSizeVariance = 0;
  float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
  float endColor[4] = {1, 1, 1, 0}, endColorVariance[4] = {0, 0, 0, 0};
  Vec2 sourceVariance;
  bool followsEmitter = false;  // positionType 1 or 2
  std::string textureFile;
  // What parse() brought down to a cap (a particle size past
  // kParticleSizeCap), one note per key; empty when nothing was.
  std::vector<std::string> capped;
};

class Emitter : public Node {
 public:
  // Loads the file through the content search paths and starts emitting.
  // A missing or malformed file is a content fault naming the file.
  static Emitter* create(const std::string& plistFile);
  // An emitter from settings already in hand (tests, generated effects); a
  // texture name that does not resolve draws flat squares.
  static Emitter* createWithConfig(const EmitterConfig& config);
  ~Emitter() override;
  bool init(const std::string& plistFile);
  bool initWithConfig(const EmitterConfig& config);

  // Parses property-list text into settings. On a malformed document (or a
  // non-numeric value where a number belongs) returns false and describes
  // the fault in `error`.
  static bool parse(const std::string& text, EmitterConfig& out, std::string& error);

  // The most particles one emitter may hold, whatever its file asks for.
  static constexpr int kParticleCap = 10000;
  // The largest particle, in design units, whatever its file asks for: a
  // full emitter of particles larger than the screen would take a quarter
  // of a second a frame to draw.
  static constexpr float kParticleSizeCap = 256;

  // Starts emitting again from the beginning of the duration (live particles
  // stay).
  void start();
  // No new particles; the live ones finish their lives.
  void stop();
  // Restarts: live particles are dropped and emission begins anew.
  void reset();
  // True while the emitter still emits (timed emitters stop by themselves).
  bool active() const { return active_; }
  std::size_t particleCount() const { return particles_.size(); }
  const EmitterConfig& config() const { return config_; }
  const std::string& file() const { return file_; }

  // Advances the simulation by dt seconds (the frame step calls it).
  void update(float dt);

  void onEnter() override;
  void onExit() override;
  void draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const override;

  // pos is in the parent's space (or the emitter's, when it follows the
  // emitter); colours are 0..1.
  struct Particle {
    Vec2 pos, vel;
    float life = 0, age = 0;
    float size = 0, sizeDelta = 0;
    float color[4] = {1, 1, 1, 1}, colorDelta[4] = {0, 0, 0, 0};
  };
  const std::vector<Particle>& particles() const { return particles_; }

 private:
  void emitOne();
  void schedule();
  void unschedule();

  EmitterConfig config_;
  std::string file_;
  std::shared_ptr<Image> texture_;
  std::vector<Particle> particles_;
  bool active_ = true;
  float elapsed_ = 0;
  float emitCarry_ = 0;
  std::string schedulerKey_;
  // Shared with the frame callback, which checks it before it touches the
  // emitter: a guard beside unscheduling, which already stops the callback.
  std::shared_ptr<bool> alive_;
};

}  // namespace eng
