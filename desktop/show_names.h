// --show-names: a render device that writes each named node's name small at
// its box on every frame, before the frame is read back or shown, so
// windows, screenshots and captures carry the names alike.
#pragma once

#include <memory>

#include "engine/render/render_device.h"

namespace desktop {

std::unique_ptr<eng::RenderDevice> withNodeNames(std::unique_ptr<eng::RenderDevice> device);

}  // namespace desktop
