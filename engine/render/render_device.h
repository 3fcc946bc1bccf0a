// Where frames are drawn: an SDL window or an offscreen surface. The frame
// renderer draws the running stage into a device's canvas; screen capture
// reads the finished frame back before it is presented.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/geometry.h"

namespace eng {

class Canvas;
class Image;

enum class RenderBackend {
  Window,    // an SDL window with an accelerated renderer where available
  Headless,  // SDL's software renderer on an offscreen surface; no display needed
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  // Size of the frame in view pixels (the space mouse events arrive in).
  virtual Size frameSize() const = 0;
  // Size of what is drawn, in pixels (larger than the frame on high-density
  // displays).
  virtual Size outputSize() const = 0;

  // Clears the frame and maps the design space onto the whole output with
  // exact fit (x and y stretched independently, design y up).
  virtual void beginFrame(Size design, Color4 clear) = 0;
  virtual Canvas& canvas() = 0;
  // The frame drawn since beginFrame as an RGBA picture; null on failure.
  virtual std::shared_ptr<Image> readFrame() = 0;
  // The same frame into memory of the caller's (a screen capture's, kept
  // from one to the next): RGBA rows of width * 4 bytes, top row first.
  // False on failure, or when width x height is not the output size.
  virtual bool readFrameInto(std::uint8_t* rgba, int width, int height) = 0;
  // Shows the frame (a window) or keeps it (headless).
  virtual void present() = 0;

  virtual RenderBackend backend() const = 0;
  // True when the GPU draws (a window with an accelerated renderer).
  virtual bool accelerated() const = 0;
  virtual void setTitle(const std::string& title) = 0;
};

// The one place that picks a backend. A window that cannot be opened gives
// null, with the reason in `whyNot` when given. A window needs a real display:
// SDL's offscreen and dummy video drivers count as none, so nobody is left
// with a window that cannot be seen. Headless works everywhere.
std::unique_ptr<RenderDevice> createRenderDevice(RenderBackend backend, Size frame, const std::string& title,
                                                 std::string* whyNot = nullptr);

}  // namespace eng
