// What the runner tests share to start the built runner as a child process
// through the shell and read what it wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace desktoptest {

// Runs a shell command; its exit status, or -1 when it did not exit normally.
int exitStatusOf(const std::string& command);

// A file's whole content ("" when there is none).
std::string slurp(const std::filesystem::path& p);

// The folder that the runner's short run without a display names in its
// last line ("screenshots of the run are in DIR"); "" when it names none.
std::string shortRunScreenshots(const std::string& output);

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::filesystem::path& folder);

}  // namespace desktoptest
