#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/base/format.h"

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
  va_list args;
  va_start(args, format);
  const std::string line = formatLine(format, args);
  va_end(args);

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
