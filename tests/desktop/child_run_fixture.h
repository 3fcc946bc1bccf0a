// What the runner tests share to start the built runner as a child process
// through the shell and read what it wrote.
#pragma once

#include <filesystem>
#include <string>

namespace desktoptest {

// Runs a shell command; its exit status, or -1 when it did not exit normally.
int exitStatusOf(const std::string& command);

// A file's whole content ("" when there is none).
std::string slurp(const std::filesystem::path& p);

}  // namespace desktoptest
