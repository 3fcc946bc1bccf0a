/*
 * Joins an SDL renderer to an SdlCanvas and gives the pair a home: a window, or an ARGB8888
 * surface in memory. Each open() acquires its resources step by step and passes the renderer to
 * attach(); when a step fails it returns null, and the half-built device's destructor releases
 * what exists so far. A frame then goes from beginFrame through drawing on the canvas to a read
 * back or, for a window, present(). Teardown runs canvas, renderer, then window or surface, as
 * each depends on the next.
 */
#include "engine/render/sdl/sdl_devices.h"

#include <SDL.h>

#include "engine/base/log.h"
#include "engine/image/image.h"

namespace eng {

SdlDeviceBase::~SdlDeviceBase() {
  canvas_.reset();  // its textures belong to the renderer
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

// Takes over the renderer, which the destructors destroy; `target` stays the caller's. The other
// methods need this done first.
void SdlDeviceBase::attach(SDL_Renderer* renderer, SDL_Surface* target) {
  renderer_ = renderer;
  canvas_ = std::make_unique<SdlCanvas>(renderer, target);
}

Size SdlDeviceBase::outputSize() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {float(w), float(h)};
}

void SdlDeviceBase::beginFrame(Size design, Color4 clear) {
  const Size out = outputSize();
  // Exact fit: design (0, 0) is the output's bottom-left corner and
  // (width, height) its top-right one, each axis scaled on its own.
  const float sx = design.width > 0 ? out.width / design.width : 1;
  // An empty design size gets scale 1 rather than a division by zero.
  const float sy = design.height > 0 ? out.height / design.height : 1;
  // Output rows count downwards, hence the negative y scale and the shift by the height: with a
  // 1000 x 500 design on 2000 x 1000 pixels, (0, 0) lands on (0, 1000) and (1000, 500) on (2000,
  // 0).
  canvas_->beginFrame(Affine{sx, 0, 0, -sy, 0, out.height}, clear);
}

bool SdlDeviceBase::readPixels(void* pixels, int pitch) {
  // The canvas may still hold queued pictures, which would be absent from the pixels read below.
  canvas_->finishDrawing();
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels, pitch) != 0) {
    log("renderer: cannot read the frame back: %s", SDL_GetError());
    return false;
  }
  return true;
}

std::shared_ptr<Image> SdlDeviceBase::readFrame() {
  const Size out = outputSize();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(out.width), int(out.height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  if (!readPixels(s->pixels, s->pitch)) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  return std::make_shared<Image>(s, "frame");
}

bool SdlDeviceBase::readFrameInto(std::uint8_t* rgba, int width, int height) {
  const Size out = outputSize();
  // Nothing is scaled or cropped, so the sizes must match exactly; `rgba` needs height rows of
  // width * 4 bytes without padding.
  if (width != int(out.width) || height != int(out.height)) {
    log("renderer: cannot read the %d x %d frame back into %d x %d pixels", int(out.width), int(out.height), width,
        height);
    return false;
  }
  return readPixels(rgba, width * 4);
}

// --- window -------------------------------------------------------------------

namespace {

// SDL falls back to drivers that draw into memory when it finds no display;
// a window there is one nobody can see. "evdev" is the dummy driver with
// console input.
bool virtualVideoDriver(const char* name) {
  // A null name counts as not virtual, so open() appends `driver` to its message only when it is a
  // real string.
  for (const char* v : {"offscreen", "dummy", "evdev"})
    if (name && SDL_strcasecmp(name, v) == 0) return true;
  return false;
}

}  // namespace

std::unique_ptr<SdlWindowDevice> SdlWindowDevice::open(Size frame, const std::string& title, std::string& whyNot) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    whyNot = std::string("no display (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Made only once the subsystem is up, so that the quit in the destructor has an init to match.
  std::unique_ptr<SdlWindowDevice> d(new SdlWindowDevice());  // its destructor quits the video subsystem again
  if (const char* driver = SDL_GetCurrentVideoDriver(); virtualVideoDriver(driver)) {
    whyNot = std::string("no display (SDL found only its ") + driver + " video driver)";
    return nullptr;
  }
  d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(frame.width),
                                int(frame.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d->window_) {
    whyNot = std::string("the window could not be opened (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_ACCELERATED);
  d->accelerated_ = r != nullptr;
  if (!r) {
    log("renderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
    r = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!r) {
    whyNot = std::string("the window has no renderer (") + SDL_GetError() + ")";
    return nullptr;
  }
  // Without a target the canvas draws through the renderer, even when that is the software
  // fallback.
  d->attach(r);
  return d;
}

SdlWindowDevice::~SdlWindowDevice() {
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  // The base destructor runs next and would destroy the renderer a second time if this were still
  // set.
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Window units, which on a high-DPI display can be fewer than the pixels of outputSize().
Size SdlWindowDevice::frameSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

void SdlWindowDevice::present() { SDL_RenderPresent(renderer_); }

void SdlWindowDevice::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

// --- headless -------------------------------------------------------------------

std::unique_ptr<SdlHeadlessDevice> SdlHeadlessDevice::open(Size frame) {
  // Fractions are cut off and anything below 1 becomes 1: 640.9 gives 640, 0.5 gives 1.
  const int w = frame.width >= 1 ? int(frame.width) : 1, h = frame.height >= 1 ? int(frame.height) : 1;
  std::unique_ptr<SdlHeadlessDevice> d(new SdlHeadlessDevice());
  d->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!d->surface_) {
    log("renderer: cannot make an offscreen surface: %s", SDL_GetError());
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(d->surface_);
  if (!r) {
    log("renderer: cannot create the software renderer: %s", SDL_GetError());
    return nullptr;
  }
  // Canvas and renderer write into the same surface, so it must outlive both.
  d->attach(r, d->surface_);
  return d;
}

SdlHeadlessDevice::~SdlHeadlessDevice() {
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace eng
