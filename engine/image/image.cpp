#include "engine/image/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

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

namespace {

std::string tooLarge(long long w, long long h) {
  return "is too large (" + std::to_string(w) + " x " + std::to_string(h) + ", at most " +
         std::to_string(Image::kMaxSide) + " x " + std::to_string(Image::kMaxSide) + ")";
}

// The size in a PNG header, when the file is a PNG.
bool pngSize(const std::string& path, long long& w, long long& h) {
  unsigned char head[24];
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const std::size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n < sizeof head || std::memcmp(head, kSignature, sizeof kSignature) != 0 || std::memcmp(head + 12, "IHDR", 4))
    return false;
  auto be32 = [&](int at) {
    return (static_cast<long long>(head[at]) << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  w = be32(16);
  h = be32(20);
  return true;
}

}  // namespace

std::shared_ptr<Image> Image::decode(const std::string& fullPath, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Image> {
    log("picture \"%s\" %s", fullPath.c_str(), reason.c_str());
    if (why) *why = reason;
    return nullptr;
  };
  if (long long w = 0, h = 0; pngSize(fullPath, w, h) && (w > kMaxSide || h > kMaxSide)) return fail(tooLarge(w, h));
  SDL_Surface* loaded = IMG_Load(fullPath.c_str());
  if (!loaded) return fail(std::string("cannot be decoded (") + IMG_GetError() + ")");
  if (loaded->w > kMaxSide || loaded->h > kMaxSide) {
    const int w = loaded->w, h = loaded->h;
    SDL_FreeSurface(loaded);
    return fail(tooLarge(w, h));
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return fail(std::string("cannot be decoded (") + SDL_GetError() + ")");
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

std::shared_ptr<Image> ImageCache::get(const std::string& name, std::string* why) {
  if (auto it = byName_.find(name); it != byName_.end()) return it->second;
  const std::string path = ContentPaths::instance().resolve(name);
  if (path.empty()) {
    if (why) *why = "not found";
    return nullptr;
  }
  auto image = Image::decode(path, why);
  if (image) byName_[name] = image;
  return image;
}

void ImageCache::put(const std::string& name, std::shared_ptr<Image> image) {
  byName_[name] = std::move(image);
}

void ImageCache::purge() { byName_.clear(); }

}  // namespace eng
