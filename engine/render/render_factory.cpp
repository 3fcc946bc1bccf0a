// The one place that picks a render backend.
#include "engine/render/render_device.h"
#include "engine/render/sdl/sdl_devices.h"

namespace eng {

// A window that fails to open gives null, and the reason is copied only if whyNot is given. The
// headless branch uses neither title nor whyNot.
std::unique_ptr<RenderDevice> createRenderDevice(RenderBackend backend, Size frame, const std::string& title,
                                                 std::string* whyNot) {
  if (backend == RenderBackend::Window) {
    std::string why;
    auto window = SdlWindowDevice::open(frame, title, why);
    if (!window && whyNot) *whyNot = why;
    return window;
  }
  return SdlHeadlessDevice::open(frame);
}

}  // namespace eng
