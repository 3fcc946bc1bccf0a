// Launches the desktop's opener (xdg-open, or another program for tests)
// with the address as its one argument: an argument vector through
// fork/exec, never a shell, so nothing in the address is interpreted.
// The opener runs detached; the game does not wait for it.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/url_opener.h"

namespace eng {

class DesktopLauncher final : public UrlLauncher {
 public:
  explicit DesktopLauncher(std::string program = "xdg-open") : program_(std::move(program)) {}
  bool launch(const std::string& address) override;

 private:
  std::string program_;
};

}  // namespace eng
