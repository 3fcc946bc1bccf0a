/*
 * Sends a capture request one of three ways: queued on the installed renderer, drawn at once on a
 * temporary headless device, or, when no device can be created, reported as failed through the
 * main queue.
 */
#include "engine/render/screen_capture.h"

#include "engine/base/main_queue.h"
#include "engine/base/trace.h"
#include "engine/core/engine.h"
#include "engine/render/render_device.h"

namespace eng {

void captureScreen(const std::string& fileName, CaptureCallback done) {
  if (FrameRenderer* r = FrameRenderer::installed()) {
    r->requestCapture(fileName, std::move(done));
    return;
  }
  if (auto device = createRenderDevice(RenderBackend::Headless, Engine::instance().frameSize(), "")) {
    // Holds a reference to the device, which is declared first and so outlives it.
    FrameRenderer once(*device);  // never installed: draws this one frame only
    once.requestCapture(fileName, std::move(done));
    once.renderFrame();
    return;
  }
  const std::string path = capturePath(fileName);
  trace("capture %s failed", path.c_str());
  MainQueue::instance().post([done = std::move(done), path] {
    if (done) done(false, path);
  });
}

}  // namespace eng
