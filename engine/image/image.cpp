#include "engine/image/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/base/log.h"
#include "engine/files/content_paths.h"

namespace eng {
namespace {
std::uint64_t nextId() {
  static std::atomic<std::uint64_t> id{1};
  return id++;
}

struct GoneWatchers {
  std::mutex mutex;
  std::map<int, Image::GoneWatcher> byHandle;
  int next = 1;
};
GoneWatchers& goneWatchers() {
  static GoneWatchers w;
  return w;
}
}  // namespace

Image::Image(SDL_Surface* rgba, std::string path)
    : surface_(rgba), path_(std::move(path)), width_(rgba->w), height_(rgba->h), id_(nextId()) {}

Image::~Image() {
  SDL_FreeSurface(surface_);
  GoneWatchers& w = goneWatchers();
  std::lock_guard<std::mutex> lock(w.mutex);
  for (auto& [handle, watcher] : w.byHandle) watcher(id_);
}

int Image::addGoneWatcher(GoneWatcher watcher) {
  GoneWatchers& w = goneWatchers();
  std::lock_guard<std::mutex> lock(w.mutex);
  const int handle = w.next++;
  w.byHandle[handle] = std::move(watcher);
  return handle;
}

void Image::removeGoneWatcher(int handle) {
  GoneWatchers& w = goneWatchers();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.byHandle.erase(handle);
}

std::shared_ptr<Image> Image::decode(const std::string& fullPath) {
  SDL_Surface* loaded = IMG_Load(fullPath.c_str());
  if (!loaded) {
    log("cannot decode picture \"%s\": %s", fullPath.c_str(), IMG_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    log("cannot convert picture \"%s\": %s", fullPath.c_str(), SDL_GetError());
    return nullptr;
  }
  return std::make_shared<Image>(rgba, fullPath);
}

std::shared_ptr<Image> Image::solid(int w, int h, Color4 c, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  return std::make_shared<Image>(s, std::move(name));
}

ImageCache& ImageCache::instance() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<Image> ImageCache::get(const std::string& name) {
  if (auto it = byName_.find(name); it != byName_.end()) return it->second;
  const std::string path = ContentPaths::instance().resolve(name);
  if (path.empty()) return nullptr;
  auto image = Image::decode(path);
  if (image) byName_[name] = image;
  return image;
}

void ImageCache::put(const std::string& name, std::shared_ptr<Image> image) {
  byName_[name] = std::move(image);
}

void ImageCache::purge() { byName_.clear(); }

}  // namespace eng
