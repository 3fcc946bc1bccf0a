/*
 * Adds node names to the picture by wrapping a render device in another that forwards every call
 * to it. Names are written onto the inner device's canvas at the last moment, when the frame is
 * first read back or presented, so they lie over everything drawn before. beginFrame must open
 * each frame, as it is what allows the names to be written again.
 */
#include "desktop/show_names.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/render/bitmap_font.h"
#include "engine/render/canvas.h"
#include "engine/scene/node.h"
#include "engine/scene/stage.h"

namespace desktop {

namespace {

constexpr float kTextHeight = 7;  // design pixels: one glyph pixel each

// Every visible named node with a box, drawn after the whole tree.
void writeNames(const eng::Node* node, eng::Canvas& canvas) {
  // Returning before the recursion leaves out the whole subtree of a hidden node.
  if (!node->visible()) return;
  const eng::Size size = node->contentSize();
  if (!node->name().empty() && size.width > 0 && size.height > 0) {
    // The name starts at the box's lower left corner in design space (y up),
    // just inside it, on a dark band so it reads over any picture.
    const eng::Rect box = node->worldBoundingBox();
    const float left = box.origin.x, bottom = box.origin.y;
    const char* text = node->name().c_str();
    // Scales the font's line width to kTextHeight; the cast to float keeps the division from being
    // done in integers.
    const float width = float(eng::bitmap_font::lineWidth(text)) * kTextHeight / eng::bitmap_font::kGlyphHeight;
    // The band is 2 larger than the text each way and the text is shifted by 1, leaving a margin
    // of one design pixel all round: a 40 wide name gets a 42 by 9 band.
    canvas.fillRect({left, bottom, width + 2, kTextHeight + 2}, eng::Affine::identity(), {0, 0, 0, 150});
    canvas.drawText(text, {left + 1, bottom + 1}, kTextHeight, eng::Affine::identity(), {255, 255, 160, 255});
  }
  // Children come after their parent, so where boxes overlap the child's name covers the parent's.
  for (const eng::Node* child : node->children()) writeNames(child, canvas);
}

class NamesDevice : public eng::RenderDevice {
 public:
  explicit NamesDevice(std::unique_ptr<eng::RenderDevice> inner) : inner_(std::move(inner)) {}
  eng::Size frameSize() const override { return inner_->frameSize(); }
  eng::Size outputSize() const override { return inner_->outputSize(); }
  void beginFrame(eng::Size design, eng::Color4 clear) override {
    written_ = false;
    inner_->beginFrame(design, clear);
  }
  eng::Canvas& canvas() override { return inner_->canvas(); }
  std::shared_ptr<eng::Image> readFrame() override {
    write();
    return inner_->readFrame();
  }
  bool readFrameInto(std::uint8_t* rgba, int width, int height) override {
    write();
    return inner_->readFrameInto(rgba, width, height);
  }
  void present() override {
    write();
    inner_->present();
  }
  eng::RenderBackend backend() const override { return inner_->backend(); }
  bool accelerated() const override { return inner_->accelerated(); }
  void setTitle(const std::string& title) override { inner_->setTitle(title); }

 private:
  // Reading a frame and then presenting it calls this twice. Without the flag the second pass
  // would lay the half-transparent bands over the first and darken them.
  void write() {
    if (written_) return;
    written_ = true;
    if (const eng::Stage* stage = eng::Engine::instance().runningStage()) writeNames(stage, inner_->canvas());
  }
  std::unique_ptr<eng::RenderDevice> inner_;
  bool written_ = false;
};

}  // namespace

// Takes ownership of the device; a null one is handed back as null, so the caller can still test
// for failure.
std::unique_ptr<eng::RenderDevice> withNodeNames(std::unique_ptr<eng::RenderDevice> device) {
  if (!device) return device;
  return std::make_unique<NamesDevice>(std::move(device));
}

}  // namespace desktop
