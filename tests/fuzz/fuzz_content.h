// What the content fuzz targets share: a content root of their own in a
// temporary directory (with one picture and one particle file that inputs
// may name), the engine's log silenced, and content faults thrown so that a
// target can catch them: a fault is the loader's answer to bad text, not a
// finding.
#pragma once

#include <string>

namespace fuzzing {

// Sets everything up on the first call; the content root, ending in '/'.
const std::string& contentRoot();

// Writes `bytes` to `name` under the content root.
void writeContent(const std::string& name, const char* bytes, std::size_t size);

}  // namespace fuzzing
