// Fuzzes the script reader: the input is one script. It is always parsed;
// it is also run against a small running stage (nodes "a", "b" and "a/c",
// a touch listener, a stored setting; no touch down from an earlier input)
// unless it could run long: a line of
// "wait", "drag" or "rub" with a number above 2 anywhere in it is only
// parsed, so that a slow input means a fault and not a long wait.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/input/input_router.h"
#include "engine/input/listeners.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"
#include "engine/script/script.h"
#include "engine/storage/settings.h"
#include "tests/fuzz/fuzz_content.h"

namespace {

eng::Node* box(eng::Node* parent, const char* name, float x, float y) {
  eng::Node* n = eng::Node::create();
  n->setName(name);
  n->setPosition(x, y);
  n->setContentSize({100, 100});
  parent->addChild(n);
  return n;
}

eng::Node* listening = nullptr;

// No touch of an earlier input is still down (a script may end with its
// finger down), and the node's listener is there.
void freshInput() {
  eng::InputRouter::instance().reset();
  auto* l = eng::TouchOneByOneListener::create();
  l->onBegan = [](const eng::Touch&) { return true; };
  l->onMoved = [](const eng::Touch&) {
    eng::Settings::instance().setInt("moves", eng::Settings::instance().getInt("moves") + 1);
  };
  eng::InputRouter::instance().addForNode(l, listening);
}

void setUp() {
  fuzzing::contentRoot();
  eng::Engine& engine = eng::Engine::instance();
  engine.setFrameInterval(1.0f / 30);
  eng::Stage* stage = eng::Stage::create();
  listening = box(stage, "a", 100, 100);
  box(stage, "b", 600, 300);
  box(listening, "c", 10, 10);
  eng::Settings::instance().setString("greeting", "hello sea");
  engine.runFirstStage(stage);
  engine.step(1.0f / 30);
}

// Whether any line that waits or moves holds a number above 2.
bool couldRunLong(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    // Lines end at a line feed only, as the script reader sees them (a
    // carriage return is blank space within a line).
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    start = end + 1;
    if (line.find("wait") == std::string::npos && line.find("drag") == std::string::npos &&
        line.find("rub") == std::string::npos)
      continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(line[i])) && line[i] != '.') continue;
      const double v = std::strtod(line.c_str() + i, nullptr);
      if (!(v <= 2)) return true;  // also NaN
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    }
    if (line.find("inf") != std::string::npos || line.find("INF") != std::string::npos ||
        line.find("Inf") != std::string::npos)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const eng::script::Result checked = eng::script::check(text);
  if (!checked.ok() && checked.message.empty()) std::abort();
  if (checked.ok() && !couldRunLong(text)) {
    freshInput();
    const eng::script::Result ran = eng::script::run(text);
    if (ran.ok() != ran.message.empty()) std::abort();
    // At most the one finger and the nine held ones are left down.
    if (eng::InputRouter::instance().touchesDown() > 10) std::abort();
    // A failed script lifts every finger.
    if (!ran.ok() && eng::InputRouter::instance().touchesDown() != 0) std::abort();
  }
  eng::ReleasePool::instance().drain();
  return 0;
}
