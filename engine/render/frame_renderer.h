// Draws the engine's frame into a render device: the running stage (during
// a fade the outgoing stage for the first half, then the incoming one, with
// the fade colour over it), the frame statistics when they are switched on,
// and any screen captures asked for since the last frame.
//
// Installed, it is the engine's draw hook (so every `Engine::step` draws)
// and the target of `captureScreen`.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/scene/draw_order.h"

namespace eng {

class Canvas;
class Node;
class RenderDevice;

// Receives whether the file was written and its full path.
using CaptureCallback = std::function<void(bool succeeded, const std::string& fullPath)>;

class FrameRenderer {
 public:
  explicit FrameRenderer(RenderDevice& device);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Becomes the engine's draw hook and the capture target; the destructor
  // (or uninstall) undoes both.
  void install();
  void uninstall();
  static FrameRenderer* installed();

  // Draws one frame of the engine's current state, writes the captures
  // asked for before it, and presents it.
  void renderFrame();

  // Writes the next frame drawn into `fileName` (relative names go into the
  // writable directory) and then posts `done` to the main queue, so it runs
  // at the start of the following frame step.
  void requestCapture(const std::string& fileName, CaptureCallback done);

  // Draws the current state at once and writes it into `fileName` (scripts'
  // screenshots, which must not advance game time). Returns the full path,
  // or "" when the file could not be written.
  std::string captureNow(const std::string& fileName);

  void setClearColor(Color4 c) { clear_ = c; }
  // Draws over every frame shown, after its captures are taken (the desktop
  // runner's marks): seen in the window, never in a capture.
  void setOverlay(std::function<void(Canvas&)> draw) { overlay_ = std::move(draw); }
  RenderDevice& device() { return device_; }
  std::uint64_t framesDrawn() const { return framesDrawn_; }
  // A capture is waiting for the next drawn frame.
  bool capturePending() const { return !captures_.empty(); }
  // Nodes drawn in the last frame.
  std::size_t lastNodeCount() const { return lastNodes_; }

 private:
  struct Capture {
    std::string fileName;
    CaptureCallback done;
  };

  // The frame drawn, read back and encoded as a PNG file (the bytes stay
  // valid until the next capture); empty, with a log line, on failure.
  std::span<const std::uint8_t> encodeFrame();

  RenderDevice& device_;
  Color4 clear_{0, 0, 0, 255};
  std::function<void(Canvas&)> overlay_;
  std::vector<DrawItem> items_;
  std::vector<Capture> captures_;
  std::uint64_t framesDrawn_ = 0;
  std::size_t lastNodes_ = 0;
};

// Draws the engine's current frame (stage, fade, statistics) into a canvas
// already set up for the design space. Returns the number of nodes drawn.
std::size_t drawEngineFrame(Canvas& canvas, std::vector<DrawItem>& scratch);

// The full path a capture of `fileName` is written to.
std::string capturePath(const std::string& fileName);

// Writes a PNG file's bytes: to a temporary name beside `fullPath` (the name
// + ".part"), then renamed into place, so no reader ever sees half a file.
// A folder of the path that is missing (deleted while the game runs) is
// made again, with a log line. False (and a log line) on failure, with
// nothing left behind.
bool writePng(std::span<const std::uint8_t> png, const std::string& fullPath);

// Removes the temporary files of captures that a killed process left in
// `folder` ("NAME.png.part"), not in its subfolders; returns how many. Only
// for a folder in which no capture of this process is being written.
int removeCaptureLeftovers(const std::string& folder);

}  // namespace eng
