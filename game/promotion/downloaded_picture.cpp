/*
 * Fetches a picture through the image cache, sized to a node's box, and hands it to the node if
 * the bytes already alive leave room for it. The running total comes from a list of weak
 * references, so a picture drops out of it once its last owner lets go.
 */
#include "game/promotion/downloaded_picture.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/image/image.h"
#include "engine/scene/picture.h"

namespace promotionpicture {
namespace {

// Every picture handed to a node, while any node shows it.
std::vector<std::weak_ptr<eng::Image>>& shown() {
  static std::vector<std::weak_ptr<eng::Image>> list;
  return list;
}

// Four bytes per pixel: 960 x 640 counts as 2,457,600. Widening each side first keeps the product
// from overflowing int.
std::size_t bytesOf(const eng::Image& image) { return std::size_t(image.width()) * std::size_t(image.height()) * 4; }

}  // namespace

std::size_t bytesHeld() {
  std::size_t total = 0;
  auto& list = shown();
  std::erase_if(list, [](const std::weak_ptr<eng::Image>& w) { return w.expired(); });
  for (const auto& w : list)
    if (auto image = w.lock()) total += bytesOf(*image);
  return total;
}

std::string showInBox(eng::Picture& node, const std::string& path) {
  const eng::Size box = node.contentSize();
  const int width = std::max(1, int(std::ceil(box.width))), height = std::max(1, int(std::ceil(box.height)));
  std::string why;
  std::shared_ptr<eng::Image> image = eng::ImageCache::instance().getFitted(path, width, height, &why);
  if (!image) return why;
  const std::size_t held = bytesHeld();
  bool known = false;
  // A picture already listed adds no bytes, so another node may show it even when the budget is
  // full.
  for (const auto& w : shown()) known = known || w.lock() == image;
  if (!known) {
    if (held + bytesOf(*image) > kBudgetBytes)
      return "would take the promotion pictures past " + std::to_string(kBudgetBytes >> 20) + " MB";
    shown().push_back(image);
  }
  node.setImageInBox(std::move(image));
  return {};
}

}  // namespace promotionpicture
