/*
 * Turns property-list text into emitter settings and simulates and draws the particles they
 * describe. Both creation paths end in initWithConfig, which completes the settings and starts
 * emission; init first parses the file and resolves its texture. Entering the scene registers a
 * frame callback and leaving it removes that callback, so particles advance only in between unless
 * update is called directly. Each update ages and moves the live particles, removes the expired
 * ones, then adds births, while draw only reads the list.
 */
#include "engine/particles/emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/fault.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/particles/plist.h"
#include "engine/render/canvas.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Uniform in [-1, 1).
float spread() { return static_cast<float>(lrand48()) / 1073741824.0f - 1.0f; }

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Reads one number; false (with the error) when the key holds no number.
bool number(const plist::Value& dict, const char* key, float& out, std::string& error) {
  // A missing key counts as success and leaves out untouched, so the value the caller put there
  // beforehand is the default.
  const plist::Value* v = dict.find(key);
  if (!v) return true;
  if (v->isNumber()) {
    out = static_cast<float>(v->number);
    return true;
  }
  if (v->type == plist::Value::Type::String) {
    char* end = nullptr;
    const double d = std::strtod(v->text.c_str(), &end);
    // The whole text must be a finite number: "12" passes, while "12px", "inf" and an empty string
    // are refused.
    if (!v->text.empty() && *end == '\0' && std::isfinite(d)) {
      out = static_cast<float>(d);
      return true;
    }
  }
  error = std::string("key \"") + key + "\" is not a number";
  return false;
}

// Joins the prefix to each part, so "startColor" reads startColorRed to startColorAlpha. Parts
// read before a bad one have already been written to out.
bool colour(const plist::Value& dict, const char* prefix, float (&out)[4], std::string& error) {
  static const char* const parts[4] = {"Red", "Green", "Blue", "Alpha"};
  for (int i = 0; i < 4; ++i)
    if (!number(dict, (std::string(prefix) + parts[i]).c_str(), out[i], error)) return false;
  return true;
}

// Keeps the trailing slash so that a name can be appended: "fx/fire.plist" gives "fx/". A bare
// file name gives an empty string.
std::string directoryOf(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

Emitter* Emitter::create(const std::string& plistFile) { return makeObject<Emitter>(plistFile); }

Emitter* Emitter::createWithConfig(const EmitterConfig& config) {
  // Owns the emitter until set-up succeeds, so a failure deletes it; release() then gives up that
  // ownership, after autorelease has been called.
  std::unique_ptr<Emitter> e(new Emitter());
  if (!e->initWithConfig(config)) return nullptr;
  e->autorelease();
  return e.release();
}

// Unscheduling here covers an emitter destroyed without onExit having run, since the callback
// holds a raw pointer to it.
Emitter::~Emitter() { unschedule(); }

// Builds the settings in a local copy and assigns out only at the end, so a failed parse leaves
// the caller's settings as they were.
bool Emitter::parse(const std::string& text, EmitterConfig& out, std::string& error) {
  plist::Value root;
  if (!plist::parse(text, root, error)) return false;
  if (root.type != plist::Value::Type::Dict) {
    error = "the top-level value is not a <dict>";
    return false;
  }
  EmitterConfig c;
  float maxParticles = static_cast<float>(c.maxParticles);
  float positionType = 0;
  // The chain stops at the first bad key, so error describes the first failure in this order and
  // not the first in the file.
  const bool ok = number(root, "maxParticles", maxParticles, error) &&
                  number(root, "duration", c.duration, error) &&
                  number(root, "emissionRate", c.emissionRate, error) &&
                  number(root, "particleLifespan", c.life, error) &&
                  number(root, "particleLifespanVariance", c.lifeVariance, error) &&
                  number(root, "speed", c.speed, error) &&
                  number(root, "speedVariance", c.speedVariance, error) &&
                  number(root, "angle", c.angle, error) &&
                  number(root, "angleVariance", c.angleVariance, error) &&
                  number(root, "gravityx", c.gravity.x, error) &&
                  number(root, "gravityy", c.gravity.y, error) &&
                  number(root, "startParticleSize", c.startSize, error) &&
                  number(root, "startParticleSizeVariance", c.startSizeVariance, error) &&
                  number(root, "finishParticleSize", c.endSize, error) &&
                  number(root, "finishParticleSizeVariance", c.endSizeVariance, error) &&
                  colour(root, "startColor", c.startColor, error) &&
                  colour(root, "startColorVariance", c.startColorVariance, error) &&
                  colour(root, "finishColor", c.endColor, error) &&
                  colour(root, "finishColorVariance", c.endColorVariance, error) &&
                  number(root, "sourcePositionVariancex", c.sourceVariance.x, error) &&
                  number(root, "sourcePositionVariancey", c.sourceVariance.y, error) &&
                  number(root, "positionType", positionType, error);
  if (!ok) return false;
  if (const plist::Value* t = root.find("textureFileName")) {
    if (t->type != plist::Value::Type::String) {
      error = "key \"textureFileName\" is not a string";
      return false;
    }
    c.textureFile = t->text;
  }
  // Out-of-range values are brought into range rather than refused: a
  // negative life or rate means none, a negative duration means endless.
  c.maxParticles = static_cast<int>(std::clamp(maxParticles, 0.0f, float(kParticleCap)));
  // Sizes as the count: a size that with its variance passes the cap is
  // brought down to it, and noted for the content check.
  auto capSize = [&c](const char* key, float& size, float& variance) {
    if (size + std::abs(variance) <= kParticleSizeCap) return;
    c.capped.push_back(std::string(key) + " " + std::to_string(std::lround(size + std::abs(variance))) +
                       " (with its variance) is past the cap of " + std::to_string(std::lround(kParticleSizeCap)));
    // Size 200 with variance 100 reaches 300, so the size stays 200 and the variance drops to 56.
    // Size 300 becomes 256 with no variance left. A negative finish size passes through unchanged,
    // keeping its meaning of "same as the start"; max() stops it from widening the room for
    // variance.
    size = std::min(size, kParticleSizeCap);
    variance = std::min(std::abs(variance), kParticleSizeCap - std::max(0.0f, size));
  };
  capSize("startParticleSize", c.startSize, c.startSizeVariance);
  capSize("finishParticleSize", c.endSize, c.endSizeVariance);
  if (c.duration < 0) c.duration = -1;
  c.life = std::max(0.0f, c.life);
  c.emissionRate = std::max(0.0f, c.emissionRate);
  // Exact comparison works because small whole numbers are exact in a float; any other value, such
  // as 1.5, leaves the particles free.
  c.followsEmitter = positionType == 1 || positionType == 2;
  out = c;
  return true;
}

bool Emitter::init(const std::string& plistFile) {
  file_ = plistFile;
  std::string text;
  if (!ContentPaths::instance().readFile(plistFile, text)) contentFault("particle file \"%s\" not found", plistFile.c_str());
  EmitterConfig c;
  std::string error;
  if (!parse(text, c, error)) contentFault("particle file \"%s\": %s", plistFile.c_str(), error.c_str());
  // parse() does not know the file's name, so the notes are logged here, where it can be added.
  for (const std::string& note : c.capped) log("particle file \"%s\": %s", plistFile.c_str(), note.c_str());
  if (!c.textureFile.empty()) {
    // A texture named relative to the file is looked for beside it first.
    const std::string beside = directoryOf(plistFile) + c.textureFile;
    // A file beside it that cannot be used is the one reported.
    std::string why, besideWhy = "not found";
    // For a file without a directory both names are equal, and the first lookup is skipped as it
    // would only repeat the second.
    texture_ = beside != c.textureFile ? ImageCache::instance().get(beside, &besideWhy) : nullptr;
    if (!texture_) texture_ = ImageCache::instance().get(c.textureFile, &why);
    if (!texture_) {
      if (besideWhy != "not found") why = besideWhy;
      contentFault("particle file \"%s\": texture \"%s\" %s", plistFile.c_str(), c.textureFile.c_str(), why.c_str());
    }
  }
  // texture_ is already set when a texture was named, so initWithConfig does not look it up again.
  return initWithConfig(c);
}

bool Emitter::initWithConfig(const EmitterConfig& config) {
  config_ = config;
  // Clamped again because settings given to createWithConfig have not been through parse().
  config_.maxParticles = std::clamp(config_.maxParticles, 0, kParticleCap);
  // This rate keeps the emitter about full: 50 particles living 2 s give 25 births a second. With
  // a life of 0 the division is skipped and the rate stays as it was.
  if (config_.emissionRate <= 0 && config_.life > 0) config_.emissionRate = config_.maxParticles / config_.life;
  if (!texture_ && !config_.textureFile.empty()) texture_ = ImageCache::instance().get(config_.textureFile);
  alive_ = std::make_shared<bool>(true);
  start();
  return true;
}

void Emitter::start() {
  active_ = true;
  elapsed_ = 0;
  emitCarry_ = 0;
}

void Emitter::stop() {
  active_ = false;
  emitCarry_ = 0;
}

void Emitter::reset() {
  particles_.clear();
  start();
}

// The order of the random draws is part of a seeded run's result: adding, removing or moving one
// changes every particle after it.
void Emitter::emitOne() {
  Particle p;
  const EmitterConfig& c = config_;
  // A following emitter stores positions relative to itself, hence the zero origin. Otherwise the
  // position at birth is fixed into the particle, and later moves of the node leave it behind.
  const Vec2 origin = c.followsEmitter ? Vec2{} : position();
  p.pos = origin + Vec2{c.sourceVariance.x * spread(), c.sourceVariance.y * spread()};
  p.life = std::max(0.0f, c.life + c.lifeVariance * spread());
  const float angle = (c.angle + c.angleVariance * spread()) * kPi / 180.0f;
  const float speed = c.speed + c.speedVariance * spread();
  p.vel = {std::cos(angle) * speed, std::sin(angle) * speed};
  p.size = std::clamp(c.startSize + c.startSizeVariance * spread(), 0.0f, kParticleSizeCap);
  // A negative end size copies the start size already drawn, so the size never changes and no
  // random number is used.
  const float endSize =
      c.endSize < 0 ? p.size : std::clamp(c.endSize + c.endSizeVariance * spread(), 0.0f, kParticleSizeCap);
  for (int i = 0; i < 4; ++i) {
    p.color[i] = unit(c.startColor[i] + c.startColorVariance[i] * spread());
    const float end = unit(c.endColor[i] + c.endColorVariance[i] * spread());
    // Change per second along a straight line: from 1 to 0 over 2 s is -0.5. The test avoids
    // dividing by a life of zero.
    p.colorDelta[i] = p.life > 0 ? (end - p.color[i]) / p.life : 0;
  }
  p.sizeDelta = p.life > 0 ? (endSize - p.size) / p.life : 0;
  // A particle whose life came out as zero is dropped only now, after using its random draws.
  if (p.life > 0) particles_.push_back(p);
}

void Emitter::update(float dt) {
  if (dt <= 0) return;
  // Live particles age and move first; then this frame's births.
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes before position, so this frame's gravity already counts in this frame's
    // move. Swapping the two lines would alter every path.
    p.vel += config_.gravity * dt;
    p.pos += p.vel * dt;
    p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
    for (int i = 0; i < 4; ++i) p.color[i] = unit(p.color[i] + p.colorDelta[i] * dt);
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

  if (!active_) return;
  // No frame can hold more births than maxParticles; the cap also keeps the
  // loop finite when particles die at birth and so never fill the emitter.
  emitCarry_ = std::min(emitCarry_ + config_.emissionRate * dt, static_cast<float>(config_.maxParticles));
  while (emitCarry_ >= 1) {
    emitCarry_ -= 1;
    if (particles_.size() >= static_cast<std::size_t>(config_.maxParticles)) {
      emitCarry_ = 0;  // full: births that found no room are dropped
      break;
    }
    emitOne();
  }
  elapsed_ += dt;
  // Checked after the births, so the frame that passes the end still emits for its whole step, and
  // a duration of 0 emits for one frame. A negative duration never stops.
  if (config_.duration >= 0 && elapsed_ >= config_.duration) stop();
}

void Emitter::schedule() {
  // The address keeps the key distinct among live emitters, and the key is kept for later entries.
  // initWithConfig must have run before this, since it creates the flag set below.
  if (schedulerKey_.empty()) schedulerKey_ = "emitter:" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  *alive_ = true;
  // Held weakly so that the callback does not keep the flag alive: once the emitter is gone,
  // lock() yields null and self is not touched.
  std::weak_ptr<bool> alive = alive_;
  Emitter* self = this;
  Engine::instance().scheduler().everyFrame(schedulerKey_, [alive, self](float dt) {
    const auto flag = alive.lock();
    if (!flag || !*flag) return;
    if (self->running() && !self->paused()) self->update(dt);
  });
}

void Emitter::unschedule() {
  // The flag is null when set-up never reached initWithConfig, and the key is empty when the
  // emitter never entered a scene. The destructor can meet both cases.
  if (alive_) *alive_ = false;
  if (!schedulerKey_.empty()) Engine::instance().scheduler().unschedule(schedulerKey_);
}

void Emitter::onEnter() {
  Node::onEnter();
  schedule();
}

void Emitter::onExit() {
  // Runs before the base class leaves, the reverse of the order in onEnter.
  unschedule();
  Node::onExit();
}

void Emitter::draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const {
  if (particles_.empty()) return;
  // Free particles live in the parent's space: undo this node's own transform.
  const Affine space = config_.followsEmitter ? toWorld : toWorld * nodeToParent().inverse();
  const Color3 tint = color();
  for (const Particle& p : particles_) {
    // The position is the particle's centre, while the rectangle starts at a corner.
    const float half = p.size / 2;
    const Rect dest{p.pos.x - half, p.pos.y - half, p.size, p.size};
    // Colour parts stay within 0..1, so each product fits a byte: 0.5 at opacity 255 is 127.5,
    // rounded to 128.
    const auto alpha = static_cast<std::uint8_t>(std::lround(p.color[3] * opacity));
    const Color3 c{static_cast<unsigned char>(std::lround(p.color[0] * tint.r)),
                   static_cast<unsigned char>(std::lround(p.color[1] * tint.g)),
                   static_cast<unsigned char>(std::lround(p.color[2] * tint.b))};
    if (texture_) {
      const Rect src{0, 0, float(texture_->width()), float(texture_->height())};
      canvas.drawImage(*texture_, src, dest, space, c, alpha);
    } else {
      canvas.fillRect(dest, space, Color4{c.r, c.g, c.b, alpha});
    }
  }
}

}  // namespace eng
