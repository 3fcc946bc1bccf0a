/*
 * Formats into a stack buffer first and repeats into the string itself only when the text does not
 * fit.
 */
#include "engine/base/format.h"

#include <cstdio>

namespace eng {

std::string formatLine(const char* format, va_list args) {
  char stackBuffer[512];
  va_list copy;
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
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
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

}  // namespace eng
