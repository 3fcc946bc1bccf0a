#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::function<void(const std::string&)> sink;
  bool toStderr = true;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void log(const char* format, ...) {
  char stackBuffer[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
  va_end(args);
  std::string line;
  if (n < 0) {
    line = format;
  } else if (static_cast<size_t>(n) < sizeof stackBuffer) {
    line.assign(stackBuffer, static_cast<size_t>(n));
  } else {
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), format, copy);
    line.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  // One line per call: an embedded newline would break the log's format.
  for (char& c : line) if (c == '\n' || c == '\r') c = ' ';

  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
  if (s.file) {
    std::fprintf(s.file, "%s\n", line.c_str());
    std::fflush(s.file);
  }
  if (s.sink) s.sink(line);
}

bool setLogFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return true;
  s.file = std::fopen(path.c_str(), "a");
  return s.file != nullptr;
}

void setLogSink(std::function<void(const std::string&)> sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

void setLogToStderr(bool enabled) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.toStderr = enabled;
}

}  // namespace eng
