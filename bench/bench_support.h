// Shared by the benchmarks.
#pragma once

#include <string>

namespace bench {
// The generated content root (from --content).
std::string& contentDir();
}  // namespace bench
