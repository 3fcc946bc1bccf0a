// printf-style formatting into one line of text, shared by the log, the
// trace, content faults and the platform log.
#pragma once

#include <cstdarg>
#include <string>

namespace eng {

// The whole formatted text (any length), with line breaks turned into
// spaces so that one call stays one line.
std::string formatLine(const char* format, va_list args);

}  // namespace eng
