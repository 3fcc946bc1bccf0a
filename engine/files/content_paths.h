// Where content is found and where the game may write.
//
// Names are resolved against the content root, then against each search
// path below the root in the order they were added: once "sounds" is a
// search path, "bg.mp3" finds <root>/sounds/bg.mp3.
#pragma once

#include <string>
#include <vector>

namespace eng {

class ContentPaths {
 public:
  static ContentPaths& instance();

  // The root that search paths are relative to; ends with '/'.
  void setRoot(const std::string& dir);
  const std::string& root() const { return root_; }

  // Appends a search path (relative to the root, or absolute); a path that
  // is already there stays where it is.
  void addSearchPath(const std::string& path);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }
  void clearSearchPaths() { searchPaths_.clear(); }

  // Full path of the first existing file for `name`, or "" when none exists.
  // An absolute name is returned as it is when the file exists (downloaded
  // pictures are stored by their full path). A relative name that climbs out
  // of the directory it is looked up in ("../x", "a/../../x") finds nothing
  // (one log line).
  std::string resolve(const std::string& name) const;
  bool exists(const std::string& name) const { return !resolve(name).empty(); }

  // Whole file contents; false when the name does not resolve or cannot be read.
  bool readFile(const std::string& name, std::string& out) const;

  // The writable directory; always ends with '/'. Created when set.
  void setWritableDir(const std::string& dir);
  const std::string& writableDir() const { return writableDir_; }

 private:
  std::string root_ = "./";
  std::vector<std::string> searchPaths_;
  std::string writableDir_ = "./";
};

}  // namespace eng
