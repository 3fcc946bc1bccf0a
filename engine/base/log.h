// The engine's log call: one line per call, printf-style, written to standard
// error and, when set, appended to a log file. Tests can capture lines with a
// sink. Detail lines (the game's traces of every touch) go to the file and
// the sink like the others, but to standard error only when asked.
#pragma once

#include <functional>
#include <string>

namespace eng {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A detail line: the log file and the sink always, standard error only
// after setDetailToStderr(true).
void logDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Also append every line to this file (empty path: stop). Returns false when
// the file cannot be opened.
bool setLogFile(const std::string& path);

// Receives every line (without the newline) in addition to the outputs above.
// Pass an empty function to remove it. The sink is called outside the log's
// lock, on the thread that logs, so it may be called from several threads at
// once and must guard its own state; it may log (those lines reach the
// outputs above, not the sink) and may replace or remove itself.
void setLogSink(std::function<void(const std::string&)> sink);

// Silences standard error (the file and the sink still get every line).
void setLogToStderr(bool enabled);

// Lets detail lines reach standard error too (off by default).
void setDetailToStderr(bool enabled);
// A run's own output that could not be written (the log file, a trace file
// on a full disk): the first failure writes `line` to standard error, later
// ones nothing, and from then on outputFailed() is true, so the run ends
// with a failure status. A failed write to the log file is reported here
// and closes the file.
void reportOutputFailure(const std::string& line);
bool outputFailed();

}  // namespace eng
