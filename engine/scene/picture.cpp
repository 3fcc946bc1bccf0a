/*
 * Draws an image in a node's content rectangle and lets the decoded pixels come and go separately
 * from the node. An undecoded picture has its file name and size, so it can be laid out and tested
 * against the screen; undecodedInSight picks out those that need pixels and setDecodedImage
 * supplies them. releaseDecoded takes a picture back to that state. The shared count follows the
 * undecoded_ flags, so a change of the flag has to move the count too.
 */
#include "engine/scene/picture.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/fault.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/render/canvas.h"

namespace eng {

namespace {
std::size_t undecodedPictures = 0;  // nodes are made and dropped on the main thread only
}  // namespace

Picture* Picture::create(const std::string& file) { return makeObject<Picture>(file); }

Picture* Picture::createWithImage(std::shared_ptr<Image> image) { return makeObject<Picture>(std::move(image)); }

Picture* Picture::createUndecoded(const std::string& file, Size size) { return makeObject<Picture>(file, size); }

std::vector<Picture*> Picture::createOutOfSight(const std::vector<Named>& pictures) {
  ImageCache& cache = ImageCache::instance();
  std::vector<std::string> files;
  for (const Named& p : pictures) files.push_back(p.file);
  // Only files read with a width above 0 get an entry; the rest take the decoding path below.
  // Pictures naming the same file share one entry.
  std::unordered_map<std::string, Size> sizes;
  for (const ImageCache::File& f : cache.read(files))
    if (f.width > 0) sizes.emplace(f.name, Size{float(f.width), float(f.height)});
  std::vector<Picture*> out;
  out.reserve(pictures.size());
  for (const Named& p : pictures) {
    Picture* node = nullptr;
    if (const auto it = sizes.find(p.file); it != sizes.end()) {
      node = createUndecoded(p.file, it->second);
    } else {
      // Cached, or decoded now to say why it cannot be.
      std::string why;
      if (!cache.get(p.file, &why))
        contentFault("picture \"%s\" of node \"%s\" %s", p.file.c_str(), p.name.c_str(), why.c_str());
      node = create(p.file);
    }
    node->setName(p.name);
    out.push_back(node);
  }
  return out;
}

bool Picture::init(const std::string& file, Size size) {
  setAnchor({0.5f, 0.5f});
  file_ = file;
  undecoded_ = true;
  ++undecodedPictures;
  setContentSize(size);
  return true;
}

Picture::~Picture() { markDecoded(); }

// Does nothing the second time, so the setters and the destructor can call it without counting a
// picture down twice.
void Picture::markDecoded() {
  if (!undecoded_) return;
  undecoded_ = false;
  --undecodedPictures;
}

std::size_t Picture::undecodedCount() { return undecodedPictures; }

// Leaves the content size alone, unlike setImage, so a size set while waiting is kept. A null
// image also ends the waiting: the picture then draws nothing and undecodedInSight passes it over.
void Picture::setDecodedImage(std::shared_ptr<Image> image) {
  markDecoded();
  image_ = std::move(image);
}

std::vector<Picture*> undecodedInSight(const std::vector<DrawItem>& items, Size screen) {
  std::vector<Picture*> out;
  if (Picture::undecodedCount() == 0) return out;
  const Rect shown{0, 0, screen.width, screen.height};
  for (const DrawItem& item : items) {
    auto* p = dynamic_cast<const Picture*>(item.node);
    if (!p || !p->undecoded() || item.opacity == 0) continue;
    const Size s = p->contentSize();
    if (shown.intersects(item.toWorld.apply(Rect{0, 0, s.width, s.height}))) out.push_back(const_cast<Picture*>(p));
  }
  return out;
}

bool Picture::releaseDecoded() {
  // The file must still name the image shown, or decoding it again would bring back another
  // picture; setImage can leave an older name in file_.
  if (!image_ || inBox_ || file_.empty() || ContentPaths::instance().resolve(file_) != image_->path()) return false;
  image_.reset();
  undecoded_ = true;
  ++undecodedPictures;
  return true;
}

std::size_t releaseHiddenPictures(Node* root) {
  if (!root) return 0;
  std::vector<DrawItem> shown;
  // Only invisible subtrees are left out here, so pictures off screen or at opacity 0 count as
  // drawn and keep their images.
  collectDrawOrder(root, shown);
  std::unordered_set<const Node*> drawn;
  for (const DrawItem& item : shown) drawn.insert(item.node);
  std::size_t released = 0;
  for (Node* n : nodesInDrawingOrder(root))
    if (auto* p = dynamic_cast<Picture*>(n); p && !drawn.count(p) && p->releaseDecoded()) ++released;
  return released;
}

bool Picture::init(const std::string& file) {
  setAnchor({0.5f, 0.5f});
  setPicture(file);
  return image_ != nullptr;
}

bool Picture::init(std::shared_ptr<Image> image) {
  setAnchor({0.5f, 0.5f});
  setImage(std::move(image));
  return true;
}

void Picture::setPicture(const std::string& file) {
  std::string why;
  auto image = ImageCache::instance().get(file, &why);
  if (!image) contentFault("picture \"%s\" %s", file.c_str(), why.c_str());
  file_ = file;
  setImage(std::move(image));
}

void Picture::setImage(std::shared_ptr<Image> image) {
  inBox_ = false;
  markDecoded();
  image_ = std::move(image);
  // A null image clears the picture but keeps the content size.
  if (image_) {
    if (file_.empty()) file_ = image_->path();
    setContentSize(image_->size());
  }
}

void Picture::setImageInBox(std::shared_ptr<Image> image) {
  markDecoded();
  image_ = std::move(image);
  inBox_ = image_ != nullptr;
  if (image_) file_ = image_->path();
}

void Picture::draw(Canvas& canvas, const Affine& toWorld, std::uint8_t opacity) const {
  if (!image_) return;
  const Size s = contentSize();
  Rect src{0, 0, float(image_->width()), float(image_->height())};
  Rect dest{0, 0, s.width, s.height};
  if (inBox_ && image_->width() > 0 && image_->height() > 0) {
    // The smaller ratio fits the whole image: 200 x 50 in a 100 x 100 box gives min(0.5, 2) = 0.5,
    // so it is drawn 100 x 25 at (0, 37.5).
    const float scale = std::min(s.width / float(image_->width()), s.height / float(image_->height()));
    const float w = float(image_->width()) * scale, h = float(image_->height()) * scale;
    dest = {(s.width - w) / 2, (s.height - h) / 2, w, h};
  }
  Affine world = toWorld;
  // Maps x to width - x, so the mirrored image stays within the same rectangle.
  if (flipX_) world = toWorld * Affine{-1, 0, 0, 1, s.width, 0};
  canvas.drawImage(*image_, src, dest, world, color(), opacity);
}

}  // namespace eng
