// The platform-call trace: one line per call that leaves the game (audio,
// host bridge, open-URL, web view, HTTP, downloads, stage switches, screen
// captures), each stamped with the game time. Off unless a sink is set (the
// runner's --trace option sets one; tests may set their own).
#pragma once

#include <functional>
#include <string>

namespace eng {

// Formats one line and hands "<game time> <line>" to the sink, if any.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sink receives each line without the newline; empty: tracing off.
void setTraceSink(std::function<void(const std::string&)> sink);
bool tracing();

}  // namespace eng
