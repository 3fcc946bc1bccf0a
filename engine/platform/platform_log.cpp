#include "engine/platform/platform_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/base/format.h"

namespace eng {
namespace {

void toStderr(const char* tag, const char* text) { std::fprintf(stderr, "D/%s: %s\n", tag, text); }

// The seam for a device's system log (e.g. one call of __android_log_write
// with the debug priority, installed by the device build).
PlatformLogWriter writer = toStderr;

}  // namespace

void platformLogDebug(const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatLine(format, args);
  va_end(args);
  writer(tag, text.c_str());
}

void setPlatformLogWriter(PlatformLogWriter w) { writer = w ? w : toStderr; }

}  // namespace eng
