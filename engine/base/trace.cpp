#include "engine/base/trace.h"

#include <cstdarg>
#include <cstdio>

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
  char body[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(body, sizeof body, format, args);
  va_end(args);
  // One line per call: addresses and texts from the network may hold newlines.
  for (char* c = body; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
  char line[1100];
  std::snprintf(line, sizeof line, "%.3f %s", Engine::instance().time(), body);
  sink()(line);
}

void setTraceSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }
bool tracing() { return static_cast<bool>(sink()); }

}  // namespace eng
