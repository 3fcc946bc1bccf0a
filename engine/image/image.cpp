#include "engine/image/image.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <sys/stat.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/base/band_workers.h"
#include "engine/base/log.h"
#include "engine/files/content_paths.h"
#include "engine/image/png_decode.h"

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

// The whole file; false when it cannot be read.
bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  std::uint8_t chunk[16384];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The size in a PNG header, when the bytes are a PNG.
bool pngSize(const std::vector<std::uint8_t>& head, long long& w, long long& h) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (head.size() < 24 || std::memcmp(head.data(), kSignature, sizeof kSignature) != 0 ||
      std::memcmp(head.data() + 12, "IHDR", 4))
    return false;
  auto be32 = [&](int at) {
    return (static_cast<long long>(head[at]) << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
  };
  w = be32(16);
  h = be32(20);
  return true;
}

// Decoded pictures are large and come and go with every scene. glibc raises
// its threshold for giving a block its own mapping each time such a block is
// freed, after which the next ones come from the heap, and from the
// per-thread arenas of the prefetch threads, which keep the memory once the
// picture is gone. A fixed threshold keeps every picture in a mapping of its
// own, handed back to the system when the picture goes (about 5 MB less at
// the peak of a whole game, at no cost in speed).
void keepPictureMemoryReturnable() {
#if defined(__GLIBC__)
  static const bool fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
  (void)fixed;
#endif
}

// The threads of prefetch(), kept between batches: a scene makes several
// (its own pictures, each scene file's), and starting threads for each costs
// more than decoding a few small pictures.
BandWorkers& decodeHelpers() {
  // Batches come with building in between, so the threads sleep at once.
  static BandWorkers helpers(int(ImageCache::kPrefetchThreads), std::chrono::microseconds(0));
  return helpers;
}

// The size a PNG's header gives, when decode() would take that size.
bool headerSize(const std::vector<std::uint8_t>& bytes, int& width, int& height) {
  long long w = 0, h = 0;
  if (!pngSize(bytes, w, h) || w <= 0 || h <= 0 || w > Image::kMaxSide || h > Image::kMaxSide) return false;
  width = int(w);
  height = int(h);
  return true;
}

}  // namespace

std::shared_ptr<Image> Image::decode(const std::string& fullPath, std::string* why) {
  keepPictureMemoryReturnable();
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Image> {
    log("picture \"%s\" %s", fullPath.c_str(), reason.c_str());
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<std::uint8_t> bytes;
  if (readFile(fullPath, bytes)) {
    if (long long w = 0, h = 0; pngSize(bytes, w, h) && (w > kMaxSide || h > kMaxSide)) return fail(tooLarge(w, h));
    if (SDL_Surface* quick = png::decodeRgba(bytes.data(), bytes.size()))
      return std::make_shared<Image>(quick, fullPath);
  }
  // Every other picture, and every damaged one, goes to the general decoder,
  // which also says why one cannot be used.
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

namespace {

// The size in a JPEG's frame header, when the bytes are a JPEG.
bool jpegSize(const std::vector<std::uint8_t>& b, long long& w, long long& h) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return false;
    const std::uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    const std::size_t length = (std::size_t(b[i + 2]) << 8) | b[i + 3];
    if (length < 2) return false;
    // Every start-of-frame marker but the huffman, arithmetic and
    // restart-interval tables that share its range.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > b.size()) return false;
      h = (static_cast<long long>(b[i + 5]) << 8) | b[i + 6];
      w = (static_cast<long long>(b[i + 7]) << 8) | b[i + 8];
      return true;
    }
    i += 2 + length;
  }
  return false;
}

// A w x h RGBA32 surface averaged down from `src` (each target pixel the
// mean of the source pixels it covers).
SDL_Surface* scaledDown(const SDL_Surface* src, int w, int h) {
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!out) return nullptr;
  std::vector<std::uint32_t> sum(std::size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    const int y0 = int(std::int64_t(y) * src->h / h), y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * src->h / h));
    std::fill(sum.begin(), sum.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const auto* row = static_cast<const std::uint8_t*>(src->pixels) + std::ptrdiff_t(sy) * src->pitch;
      for (int x = 0; x < w; ++x) {
        const int x0 = int(std::int64_t(x) * src->w / w), x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * src->w / w));
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[std::size_t(x) * 4 + std::size_t(c)] += row[sx * 4 + c];
      }
    }
    auto* dst = static_cast<std::uint8_t*>(out->pixels) + std::ptrdiff_t(y) * out->pitch;
    for (int x = 0; x < w; ++x) {
      const int x0 = int(std::int64_t(x) * src->w / w), x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * src->w / w));
      const std::uint32_t n = std::uint32_t((x1 - x0) * (y1 - y0));
      for (int c = 0; c < 4; ++c)
        dst[x * 4 + c] = std::uint8_t((sum[std::size_t(x) * 4 + std::size_t(c)] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace

void Image::fittedSize(int w, int h, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
  outWidth = w;
  outHeight = h;
  if (w <= maxWidth && h <= maxHeight) return;
  const double s = std::min(double(maxWidth) / w, double(maxHeight) / h);
  outWidth = std::clamp(int(w * s), 1, std::max(1, maxWidth));
  outHeight = std::clamp(int(h * s), 1, std::max(1, maxHeight));
}

std::shared_ptr<Image> Image::decodeToFit(const std::string& fullPath, int maxWidth, int maxHeight,
                                          std::string* why) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Image> {
    log("picture \"%s\" %s", fullPath.c_str(), reason.c_str());
    if (why) *why = reason;
    return nullptr;
  };
  std::vector<std::uint8_t> bytes;
  if (!readFile(fullPath, bytes)) return fail("cannot be read");
  long long w = 0, h = 0;
  if (!pngSize(bytes, w, h) && !jpegSize(bytes, w, h)) return fail("is not a PNG or JPEG picture");
  if (w <= 0 || h <= 0 || w * h > kFitDecodePixels)
    return fail("is too large to show (" + std::to_string(w) + " x " + std::to_string(h) + ", more than " +
                std::to_string(kFitDecodePixels) + " pixels)");
  bytes = {};
  std::shared_ptr<Image> whole = decode(fullPath, why);
  if (!whole) return nullptr;
  int fw = 0, fh = 0;
  fittedSize(whole->width(), whole->height(), maxWidth, maxHeight, fw, fh);
  if (fw == whole->width() && fh == whole->height()) return whole;
  SDL_Surface* small = scaledDown(whole->surface(), fw, fh);
  if (!small) return fail(std::string("cannot be scaled (") + SDL_GetError() + ")");
  return std::make_shared<Image>(small, fullPath);
}

std::shared_ptr<Image> Image::solid(int w, int h, Color4 c, std::string name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  return std::make_shared<Image>(s, std::move(name));
}

namespace {

// The size and modification time of a picture's file, "" when unreadable
// (one call: every purge stamps every cached picture).
std::string fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

ImageCache& ImageCache::instance() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<Image> ImageCache::cached(const std::string& name) {
  if (auto it = byName_.find(name); it != byName_.end()) return it->second;
  return revive(name);
}

std::shared_ptr<Image> ImageCache::get(const std::string& name, std::string* why) {
  if (auto image = cached(name)) return image;
  const std::string path = ContentPaths::instance().resolve(name);
  if (path.empty()) {
    if (why) *why = "not found";
    return nullptr;
  }
  auto image = Image::decode(path, why);
  if (image) byName_[name] = image;
  return image;
}

std::shared_ptr<Image> ImageCache::getFitted(const std::string& fullPath, int maxWidth, int maxHeight,
                                             std::string* why) {
  for (auto it = fitted_.begin(); it != fitted_.end();)
    it = it->second.image.expired() ? fitted_.erase(it) : std::next(it);
  const std::string key = fullPath + "\n" + std::to_string(maxWidth) + "x" + std::to_string(maxHeight);
  const std::string stamp = fileStamp(fullPath);
  if (auto it = fitted_.find(key); it != fitted_.end() && !stamp.empty() && it->second.stamp == stamp)
    if (auto alive = it->second.image.lock()) return alive;
  auto image = Image::decodeToFit(fullPath, maxWidth, maxHeight, why);
  if (image) fitted_[key] = {image, stamp};
  return image;
}

void ImageCache::put(const std::string& name, std::shared_ptr<Image> image) {
  purged_.erase(name);
  byName_[name] = std::move(image);
}

std::vector<ImageCache::File> ImageCache::uncachedFiles(const std::vector<std::string>& names) {
  std::vector<File> files;
  std::unordered_set<std::string_view> seen;
  for (const std::string& name : names) {
    if (cached(name) || !seen.insert(name).second) continue;
    std::string path = ContentPaths::instance().resolve(name);
    if (path.empty()) continue;
    File& f = files.emplace_back();
    f.name = name;
    f.path = std::move(path);
  }
  return files;
}

std::vector<ImageCache::File> ImageCache::read(const std::vector<std::string>& names) {
  std::vector<File> files = uncachedFiles(names);
  // Each file is one thread's alone, so the results need no lock.
  decodeHelpers().run(int(files.size()), [&](int i) {
    File& f = files[std::size_t(i)];
    if (!readFile(f.path, f.bytes)) f.bytes.clear();
    headerSize(f.bytes, f.width, f.height);
  });
  return files;
}

void ImageCache::prefetch(const std::vector<std::string>& names) {
  std::vector<File> files = uncachedFiles(names);
  prefetch(files);
}

void ImageCache::prefetch(std::vector<File>& files) {
  keepPictureMemoryReturnable();
  // The helpers and this thread take the next file until none is left,
  // reading those not read yet; the quick decoder touches nothing shared.
  // A file it does not take is left to get(), which decodes it or says why
  // it cannot, as it would have without the prefetch.
  std::vector<SDL_Surface*> surfaces(files.size(), nullptr);
  decodeHelpers().run(int(files.size()), [&](int i) {
    File& f = files[std::size_t(i)];
    if (f.bytes.empty() && !readFile(f.path, f.bytes)) return;
    surfaces[std::size_t(i)] = png::decodeRgba(f.bytes.data(), f.bytes.size());
    f.bytes = {};
  });

  // The images are made here, in the order given, so their ids do not
  // depend on which thread finished first.
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!surfaces[i]) continue;
    if (cached(files[i].name))
      SDL_FreeSurface(surfaces[i]);  // asked twice
    else
      byName_[files[i].name] = std::make_shared<Image>(surfaces[i], files[i].path);
  }
}

std::shared_ptr<Image> ImageCache::revive(const std::string& name) {
  auto it = purged_.find(name);
  if (it == purged_.end()) return nullptr;
  std::shared_ptr<Image> alive = it->second.image.lock();
  const bool unchanged = alive && !it->second.stamp.empty() && fileStamp(alive->path()) == it->second.stamp;
  purged_.erase(it);
  if (!unchanged) return nullptr;
  byName_[name] = alive;
  return alive;
}

void ImageCache::purge() {
  for (auto& [name, image] : byName_) purged_[name] = {image, fileStamp(image->path())};
  byName_.clear();
  // Forget what nothing keeps any more.
  for (auto it = purged_.begin(); it != purged_.end();)
    it = it->second.image.expired() ? purged_.erase(it) : std::next(it);
}

}  // namespace eng
