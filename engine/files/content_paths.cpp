/*
 * Turns content names into paths of existing files and reads them whole. Directories are stored
 * with a closing slash, so a lookup only joins strings: first the root, then the search paths in
 * order. Reading goes through the same lookup, so both obey the same limits on names.
 */
#include "engine/files/content_paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
std::string withSlash(std::string dir) {
  // An empty text has no last character to test, so it becomes "./".
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}
bool isFile(const std::string& p) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no file instead of throwing.
  return fs::is_regular_file(p, ec);
}
}  // namespace

ContentPaths& ContentPaths::instance() {
  static ContentPaths paths;
  return paths;
}

void ContentPaths::setRoot(const std::string& dir) { root_ = withSlash(dir); }

void ContentPaths::addSearchPath(const std::string& path) {
  // Adding a path twice (a relaunch of the game) changes nothing.
  const std::string p = withSlash(path);
  for (const std::string& existing : searchPaths_)
    if (existing == p) return;
  searchPaths_.push_back(p);
}

// A relative name whose ".." parts climb above the directory it is looked
// up in (a picture path from a scene file or the store, say).
static bool leavesItsDirectory(const std::string& name) {
  // Depth below the starting directory: "a/../../x" goes 1, 0, -1 and is refused, while "a/../x"
  // goes 1, 0, 1 and passes.
  int depth = 0;
  for (const fs::path& part : fs::path(name)) {
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (part != "." && !part.empty()) {
      ++depth;
    }
  }
  return false;
}

std::string ContentPaths::resolve(const std::string& name) const {
  if (name.empty()) return {};
  if (name.front() == '/') return isFile(name) ? name : std::string{};
  if (leavesItsDirectory(name)) {
    log("content: \"%s\" leads out of the content directories; not looked up", name.c_str());
    return {};
  }
  if (std::string p = root_ + name; isFile(p)) return p;
  for (const std::string& sp : searchPaths_) {
    // The stored path is never empty, so its first character can be tested.
    std::string p = (sp.front() == '/' ? sp : root_ + sp) + name;
    if (isFile(p)) return p;
  }
  return {};
}

// On failure `out` keeps what it held.
bool ContentPaths::readFile(const std::string& name, std::string& out) const {
  const std::string path = resolve(name);
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

void ContentPaths::setWritableDir(const std::string& dir) {
  writableDir_ = withSlash(dir);
  std::error_code ec;
  fs::create_directories(writableDir_, ec);
}

}  // namespace eng
