// Downloaded promotion pictures on the overlays' picture nodes (the big
// banner's picture, the more-apps tiles). A picture comes from the network,
// so it is decoded no larger than the node's box (one past a pixel budget is
// refused), drawn fitted into that box keeping its aspect, and shared while
// a node shows it. All of them alive at once are held to kBudgetBytes of
// decoded pixels; a picture past it is refused.
#pragma once

#include <cstddef>
#include <string>

namespace eng {
class Picture;
}

namespace promotionpicture {

constexpr std::size_t kBudgetBytes = 16u << 20;

// Shows the picture of the file at `path` in `node`'s box. Returns the empty
// text on success; otherwise why it cannot be shown, and the node keeps its
// own picture.
std::string showInBox(eng::Picture& node, const std::string& path);

// Decoded bytes of the downloaded pictures that nodes show now.
std::size_t bytesHeld();

}  // namespace promotionpicture
