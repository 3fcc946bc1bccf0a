#include "engine/base/trace.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/format.h"
#include "engine/core/engine.h"

namespace eng {
namespace {
std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}
}  // namespace

void trace(const char* format, ...) {
  if (!sink()) return;
  va_list args;
  va_start(args, format);
  // One line per call: addresses and texts from the network may hold newlines.
  const std::string body = formatLine(format, args);
  va_end(args);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%.3f ", Engine::instance().time());
  sink()(stamp + body);
}

void setTraceSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }
bool tracing() { return static_cast<bool>(sink()); }

}  // namespace eng
