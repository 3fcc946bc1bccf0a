#include "engine/particles/emitter.h"

#include "engine/base/fault.h"

namespace eng {

Emitter* Emitter::create(const std::string& plistFile) { return makeObject<Emitter>(plistFile); }
Emitter* Emitter::createWithConfig(const EmitterConfig& config) {
  auto* e = new Emitter();
  if (e->initWithConfig(config)) {
    e->autorelease();
    return e;
  }
  delete e;
  return nullptr;
}

bool Emitter::init(const std::string& plistFile) {
  file_ = plistFile;
  return initWithConfig(EmitterConfig{});
}

bool Emitter::initWithConfig(const EmitterConfig& config) {
  config_ = config;
  return true;
}

bool Emitter::parse(const std::string&, EmitterConfig&, std::string& error) {
  error = "not implemented";
  return false;
}

void Emitter::start() { active_ = true; elapsed_ = 0; }
void Emitter::stop() { active_ = false; }
void Emitter::reset() { particles_.clear(); start(); }
void Emitter::update(float) {}
void Emitter::onEnter() { Node::onEnter(); }
void Emitter::onExit() { Node::onExit(); }
void Emitter::draw(Canvas&, const Affine&, std::uint8_t) const {}
void Emitter::emitOne() {}

}  // namespace eng
