#include "engine/base/log.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base/format.h"

namespace eng {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::string path;  // of `file`
  // Shared so a sink that is being called stays alive when it is replaced.
  std::shared_ptr<const std::function<void(const std::string&)>> sink;
  bool toStderr = true;
  bool detailToStderr = false;
};

LogState& state() {
  static LogState s;
  return s;
}

void write(const std::string& line, bool detail) {
  // Lines logged by the sink itself go to the outputs but not back to it,
  // so a sink that logs cannot call itself without end.
  thread_local bool inSink = false;
  LogState& s = state();
  std::shared_ptr<const std::function<void(const std::string&)>> sink;
  {
    std::lock_guard lock(s.mutex);
    if (s.toStderr && (!detail || s.detailToStderr)) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file && (std::fprintf(s.file, "%s\n", line.c_str()) < 0 || std::fflush(s.file) != 0)) {
      const std::string why = std::strerror(errno);
      std::fclose(s.file);
      s.file = nullptr;
      reportOutputFailure("log: cannot write the log file " + s.path + ": " + why);
    }
    if (!inSink) sink = s.sink;
  }
  // Outside the lock: the sink may log, or wait for a thread that logs.
  if (sink) {
    struct Entered {
      Entered() { inSink = true; }
      ~Entered() { inSink = false; }
    } entered;
    (*sink)(line);
  }
}

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = formatLine(format, args);
  va_end(args);
  write(line, false);
}

void logDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = formatLine(format, args);
  va_end(args);
  write(line, true);
}

bool setLogFile(const std::string& path) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return true;
  s.file = std::fopen(path.c_str(), "a");
  s.path = path;
  return s.file != nullptr;
}

void setLogSink(std::function<void(const std::string&)> sink) {
  LogState& s = state();
  auto shared = sink ? std::make_shared<const std::function<void(const std::string&)>>(std::move(sink)) : nullptr;
  std::lock_guard lock(s.mutex);
  s.sink = std::move(shared);
}

namespace {
std::atomic<bool>& outputFault() {
  static std::atomic<bool> failed{false};
  return failed;
}
}  // namespace

void reportOutputFailure(const std::string& line) {
  if (!outputFault().exchange(true)) std::fprintf(stderr, "%s\n", line.c_str());
}

bool outputFailed() { return outputFault().load(); }

void setLogToStderr(bool enabled) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.toStderr = enabled;
}

void setDetailToStderr(bool enabled) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.detailToStderr = enabled;
}

}  // namespace eng
