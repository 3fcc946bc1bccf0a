// Screen capture for the game: renders the current frame into a PNG file
// and reports back on the main thread once that frame is done.
#pragma once

#include <string>

#include "engine/render/frame_renderer.h"

namespace eng {

// Captures the frame that the installed renderer draws at the end of the
// current (or next) frame step into `fileName` (relative names go into the
// writable directory). `done(succeeded, fullPath)` runs on the main thread
// at the start of the step after that frame. Without an installed renderer
// (tests that draw nothing) the current state is rendered at once with the
// headless backend at the engine's frame size, and `done` is posted the same
// way.
void captureScreen(const std::string& fileName, CaptureCallback done);

}  // namespace eng
