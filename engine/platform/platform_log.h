// The platform's own log, for the one line the native entry writes before
// the engine runs: debug priority, with a tag. On desktop it is the line
// "D/<tag>: <text>" on standard error; a device build installs a writer for
// its system log.
#pragma once

namespace eng {

void platformLogDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Receives the tag and the formatted text; null restores standard error.
using PlatformLogWriter = void (*)(const char* tag, const char* text);
void setPlatformLogWriter(PlatformLogWriter writer);

}  // namespace eng
