/*
 * Passes a formatted and logged message to the one handler shared by the whole process, held in a
 * function-local static.
 */
#include "engine/base/fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/base/format.h"
#include "engine/base/log.h"

namespace eng {
namespace {
std::function<void(const std::string&)>& handler() {
  static std::function<void(const std::string&)> h;
  return h;
}
}  // namespace

void contentFault(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatLine(format, args);
  va_end(args);
  log("content error: %s", message.c_str());
  if (handler()) handler()(message);
  // Reached when no handler is set, and also when one returns, so the caller never gets control
  // back.
  std::exit(70);
}

void setContentFaultHandler(std::function<void(const std::string&)> h) { handler() = std::move(h); }

void throwOnContentFault() {
  setContentFaultHandler([](const std::string& m) { throw ContentFaultError(m); });
}

}  // namespace eng
