// The one place that picks a render backend.
#include "engine/base/log.h"
#include "engine/render/render_device.h"
#include "engine/render/sdl/sdl_devices.h"

namespace eng {

std::unique_ptr<RenderDevice> createRenderDevice(RenderBackend backend, Size frame, const std::string& title) {
  if (backend == RenderBackend::Window) return SdlWindowDevice::open(frame, title);
  return SdlHeadlessDevice::open(frame);
}

}  // namespace eng
