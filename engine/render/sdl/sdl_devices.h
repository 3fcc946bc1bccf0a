// The two SDL render devices: a resizable window with an accelerated
// renderer (software when no GPU renderer opens), and a headless software
// renderer drawing into an offscreen surface without any video subsystem.
#pragma once

#include <memory>
#include <string>

#include "engine/render/render_device.h"
#include "engine/render/sdl/sdl_canvas.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace eng {

class SdlDeviceBase : public RenderDevice {
 public:
  ~SdlDeviceBase() override;
  Size outputSize() const override;
  void beginFrame(Size design, Color4 clear) override;
  Canvas& canvas() override { return *canvas_; }
  std::shared_ptr<Image> readFrame() override;
  bool readFrameInto(std::uint8_t* rgba, int width, int height) override;

 protected:
  void attach(SDL_Renderer* renderer, SDL_Surface* target = nullptr);
  // Finishes the frame and reads it into `pixels` as RGBA32 rows `pitch`
  // bytes apart, at the output size; false (with a log line) on failure.
  bool readPixels(void* pixels, int pitch);
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlCanvas> canvas_;
};

class SdlWindowDevice final : public SdlDeviceBase {
 public:
  // Null when no window can be opened, with the reason in `whyNot`: no
  // display (none found, or only SDL's offscreen or dummy video driver), or
  // SDL failing to make the window or its renderer.
  static std::unique_ptr<SdlWindowDevice> open(Size frame, const std::string& title, std::string& whyNot);
  ~SdlWindowDevice() override;

  Size frameSize() const override;
  void present() override;
  RenderBackend backend() const override { return RenderBackend::Window; }
  bool accelerated() const override { return accelerated_; }
  void setTitle(const std::string& title) override;

 private:
  SdlWindowDevice() = default;
  SDL_Window* window_ = nullptr;
  bool accelerated_ = false;
};

class SdlHeadlessDevice final : public SdlDeviceBase {
 public:
  static std::unique_ptr<SdlHeadlessDevice> open(Size frame);
  ~SdlHeadlessDevice() override;

  Size frameSize() const override { return outputSize(); }
  // The frame is finished in the offscreen surface.
  void present() override { canvas_->finishDrawing(); }
  RenderBackend backend() const override { return RenderBackend::Headless; }
  bool accelerated() const override { return false; }
  void setTitle(const std::string&) override {}

 private:
  SdlHeadlessDevice() = default;
  SDL_Surface* surface_ = nullptr;
};

}  // namespace eng
