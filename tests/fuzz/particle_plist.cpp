// Fuzzes the particle ".plist" reader: the input is one particle file. The
// property-list reader and the emitter's settings reader parse it; settings
// that parse make an emitter that runs for two seconds in uneven steps.
// Loading it by name (its texture looked up too) must give an emitter or a
// content fault, nothing else.
#include <cstdint>
#include <string>

#include "engine/base/fault.h"
#include "engine/base/object.h"
#include "engine/particles/emitter.h"
#include "engine/particles/plist.h"
#include "tests/fuzz/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzzing::contentRoot();
  eng::plist::Value value;
  std::string error;
  eng::plist::parse(text, value, error);
  eng::EmitterConfig config;
  if (eng::Emitter::parse(text, config, error)) {
    eng::Retained<eng::Emitter> emitter(eng::Emitter::createWithConfig(config));
    for (float dt : {0.0f, 1.0f / 30, 0.5f, 1.0f / 60, 1.0f}) emitter->update(dt);
    emitter->stop();
    emitter->update(0.25f);
    emitter->reset();
    emitter->update(1.0f / 30);
  }
  fuzzing::writeContent("f.plist", text.data(), text.size());
  try {
    eng::Retained<eng::Emitter> loaded(eng::Emitter::create("f.plist"));
    loaded->update(1.0f / 30);
  } catch (const eng::ContentFaultError&) {
  }
  eng::ReleasePool::instance().drain();
  return 0;
}
