// Content faults: a scene file, picture, node or animation that the game
// names and that is not there. Such a fault is fatal for the game, but it
// ends with one clear log line instead of a crash somewhere later.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace eng {

// Thrown by the handler that tests install.
struct ContentFaultError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Logs "content error: <message>" and calls the fault handler, which does not
// return. The default handler ends the process with exit status 70.
[[noreturn]] void contentFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces the handler; it receives the message and must not return (throw
// or exit). An empty function restores the default.
void setContentFaultHandler(std::function<void(const std::string&)> handler);

// A handler for tests: throws ContentFaultError with the message.
void throwOnContentFault();

}  // namespace eng
