/*
 * Starts a command through the shell and collects what it leaves behind: its exit status, the text
 * it wrote and the files in a folder. The functions share no state, and a missing file or folder
 * gives an empty result.
 */
#include "tests/desktop/child_run_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace desktoptest {

int exitStatusOf(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string shortRunScreenshots(const std::string& output) {
  const std::string key = "screenshots of the run are in ";
  const auto at = output.find(key);
  if (at == std::string::npos) return "";
  const auto begin = at + key.size();
  // With no newline after the folder, find gives npos, and the huge count makes substr run to the
  // end.
  return output.substr(begin, output.find('\n', begin) - begin);
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // With an error code, a folder that can't be opened gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace desktoptest
