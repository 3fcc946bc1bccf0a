// The rows of one of the generator's tables: the words of each line up to a
// "#", a quoted word holding spaces; lines without words left out.
#pragma once

#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace contenttest {

inline std::vector<std::vector<std::string>> tableRows(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> w;
    for (std::string s; words >> std::quoted(s);) w.push_back(s);
    if (!w.empty()) rows.push_back(w);
  }
  return rows;
}

}  // namespace contenttest
