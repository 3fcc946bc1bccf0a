// Contact sheets for reviewing the art: one PNG per screen (a "# --- "
// section of pictures.txt), every picture of it with its name under it.
#pragma once

#include <string>

namespace contentgen {

// Reads the pictures named in `table` from `root` and writes the sheets
// into `outDir`; false with a reason.
bool contactSheets(const std::string& table, const std::string& root, const std::string& outDir, std::string& error);

}  // namespace contentgen
