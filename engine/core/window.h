// The surface the game draws into. The desktop runner's SDL window and the
// headless offscreen surface implement it; without either the engine uses a
// plain 960 x 640 surface that draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/base/geometry.h"

namespace eng {

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& name() const = 0;
  // Size of the frame in view pixels.
  virtual Size frameSize() const = 0;
};

class PlainWindow final : public Window {
 public:
  PlainWindow(std::string name, Size frame) : name_(std::move(name)), frame_(frame) {}
  const std::string& name() const override { return name_; }
  Size frameSize() const override { return frame_; }
  void setFrameSize(Size s) { frame_ = s; }

 private:
  std::string name_;
  Size frame_;
};

}  // namespace eng
